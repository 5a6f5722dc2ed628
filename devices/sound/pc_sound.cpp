/*
 * Sends port accesses to the right sound device and turns what the devices play into stereo
 * frames. render_to brings the speaker and the Sound Blaster up to now, then moves rendered_
 * forward in chunks that are skipped, handed over as silence or mixed. In each of these cases
 * every device passes over the same frames, because rendered_ is the one position they share.
 */
#include "devices/sound/pc_sound.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint64_t FRAMES_PER_RENDER = SAMPLE_RATE / 100;
constexpr std::uint64_t LONGEST_LIVE_CATCH_UP = SAMPLE_RATE;  // 1 s
// The buffers in mix_frames are sized by this, so its n must not exceed it.
constexpr std::size_t CHUNK = 512;

bool opl_port(std::uint16_t port)
{
    return (port >= 0x388 && port <= 0x38B) || (port >= 0x220 && port <= 0x223) || port == 0x228 || port == 0x229;
}

// 0x388/0x389, 0x220/0x221 and 0x228/0x229 are the first bank; 0x38A/0x38B and
// 0x222/0x223 the second.
int opl_bank(std::uint16_t port) { return (port >> 1) & 1; }

// The devices' sum can leave the 16-bit range; it is held at the range's ends, as a plain cast
// would wrap a loud peak to the other sign.
std::int16_t clamped(std::int32_t sample) { return static_cast<std::int16_t>(std::clamp(sample, -32768, 32767)); }

}  // namespace

bool PcSound::is_sound_port(std::uint16_t port)
{
    return opl_port(port) || SoundBlaster::is_port(port) || Mpu401::is_port(port);
}

std::uint8_t PcSound::io_read(std::uint16_t port, std::uint64_t now)
{
    if (SoundBlaster::is_port(port))
        return blaster_.read(port, now, dma_, memory_);
    if (Mpu401::is_port(port))
        return mpu_.read(port);
    // The second bank's even port, 0x38A, gives the same status as 0x388; the odd ports fall
    // through to FFh.
    if (opl_port(port) && (port & 1) == 0)
        return opl_.status(now);
    return 0xFF;
}

void PcSound::io_write(std::uint16_t port, std::uint8_t value, std::uint64_t now)
{
    if (SoundBlaster::is_port(port)) {
        blaster_.write(port, value, now, dma_, memory_);
        return;
    }
    if (Mpu401::is_port(port)) {
        mpu_.write(port, value, now);
        return;
    }
    if (!opl_port(port))
        return;
    if ((port & 1) == 0)
        opl_.write_address(opl_bank(port), value);
    else
        opl_.write_data(value, now);
}

bool PcSound::due(std::uint64_t now) const { return samples_before(now) >= rendered_ + FRAMES_PER_RENDER; }

bool PcSound::take_interrupt(std::uint64_t now)
{
    // A block that ended by now raises its interrupt only inside advance, so this must come before
    // the question.
    blaster_.advance(now, dma_, memory_);
    return blaster_.take_interrupt();
}

void PcSound::skip_frames(std::size_t n)
{
    speaker_.skip(n);
    blaster_.skip(n);
    // A null buffer tells the chip that nobody listens: its position moves on and it renders
    // nothing.
    opl_.mix_into(nullptr, rendered_, rendered_ + n);
    mpu_.mix_into(nullptr, rendered_, rendered_ + n);
}

void PcSound::mix_frames(StereoFrame* frames, std::size_t n)
{
    std::array<std::int32_t, 2 * CHUNK> fm;  // filled below for the n frames
    std::array<std::int32_t, 2 * CHUNK> midi;
    std::array<std::int32_t, CHUNK> speaker;
    std::array<std::int32_t, CHUNK> dac;
    // The devices add to what the buffers hold, so these must start at zero.
    std::fill_n(fm.begin(), 2 * n, 0);
    std::fill_n(midi.begin(), 2 * n, 0);
    std::fill_n(speaker.begin(), n, 0);
    std::fill_n(dac.begin(), n, 0);
    // A device that never moved is all zeros: its frames are only counted.
    if (speaker_.used())
        speaker_.mix_into(speaker.data(), n);
    else
        speaker_.skip(n);
    if (blaster_.used())
        blaster_.mix_into(dac.data(), n);
    else
        blaster_.skip(n);
    opl_.mix_into(fm.data(), rendered_, rendered_ + n);
    mpu_.mix_into(midi.data(), rendered_, rendered_ + n);
    // The card's master volume turns its DAC and its FM down; the speaker is the PC's.
    const std::int32_t card_gain = blaster_.master_gain();
    for (std::size_t i = 0; i < n; ++i) {
        // The DAC is mono and goes to both sides. A gain of 256 leaves the card's sum as it is,
        // and 64 makes it a quarter; speaker and MIDI are added after the gain.
        const std::int32_t left = (fm[2 * i] + dac[i]) * card_gain / 256 + speaker[i] + midi[2 * i];
        const std::int32_t right = (fm[2 * i + 1] + dac[i]) * card_gain / 256 + speaker[i] + midi[2 * i + 1];
        frames[i] = StereoFrame{clamped(left), clamped(right)};
    }
}

void PcSound::render_to(std::uint64_t now)
{
    // Both calls place their level steps up to now, and must come before any frame is taken, or
    // changes would miss the frames they belong to.
    follow_speaker(now);
    blaster_.advance(now, dma_, memory_);
    const std::uint64_t end = samples_before(now);
    // A live sink more than a second behind hears only the last second. At 48 kHz with 144000
    // frames waiting, the first 96000 are skipped and 48000 played. Other sinks get every frame.
    const std::uint64_t heard_from =
        sink_ != nullptr && sink_->live() && end - rendered_ > LONGEST_LIVE_CATCH_UP ? end - LONGEST_LIVE_CATCH_UP : rendered_;
    static const std::array<StereoFrame, CHUNK> silence{};
    std::array<StereoFrame, CHUNK> frames;
    while (rendered_ < end) {
        // A chunk ends at heard_from at the latest, so none is partly skipped and partly heard.
        const std::uint64_t until = rendered_ < heard_from ? heard_from : end;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, until - rendered_));
        if (sink_ == nullptr || rendered_ < heard_from) {
            skip_frames(n);
        } else if (!speaker_.used() && !opl_.used() && !blaster_.used() && !mpu_.used()) {
            // The devices still count these frames, so that one first used later starts at the
            // right sample.
            skip_frames(n);
            sink_->take(silence.data(), n);
        } else {
            mix_frames(frames.data(), n);
            sink_->take(frames.data(), n);
        }
        rendered_ += n;
    }
}

std::string PcSound::devices_used() const
{
    std::string names;
    const auto add = [&](bool used, const char* name) {
        if (used)
            names += (names.empty() ? "" : ", ") + std::string(name);
    };
    add(speaker_.used(), "haut-parleur");
    add(opl_.used(), "AdLib (OPL3)");
    add(blaster_.used(), "Sound Blaster");
    add(mpu_.used(), "General MIDI (MPU-401)");
    return names;
}

void PcSound::save_state(StateWriter& w, std::uint64_t now)
{
    // The status is not wanted here: the call brings the timer flags up to now, as saving them
    // takes no tick.
    opl_.status(now);
    blaster_.advance(now, dma_, memory_);
    // The devices' bytes follow one another with no marks added here, so load_state must read them
    // in this same order.
    opl_.save_state(w);
    blaster_.save_state(w, now);
    dma_.save_state(w);
    mpu_.save_state(w);
}

void PcSound::load_state(StateReader& r, std::uint64_t now)
{
    opl_.load_state(r, now);
    blaster_.load_state(r, now);
    dma_.load_state(r);
    mpu_.load_state(r);
}
