/*
 * Takes the guest's commands and mixer writes, plays DMA bytes through the DAC and raises an
 * interrupt at each block's end. Every port access first calls advance, which plays the samples
 * due by then, so a command acts on an up-to-date transfer. Sample times are counted from a base
 * tick and a base sample; a rate change, a pause or a load moves that base. Changes of the DAC's
 * level go to wave_ as steps, from which mix_into makes sound later.
 */
#include "devices/sound/sound_blaster.h"

#include <algorithm>
#include <cmath>

#include "devices/guest_clock.h"

namespace {

constexpr int DMA_CHANNEL = 1;
constexpr std::int32_t DAC_SCALE = 160;  // 8-bit steps to the mixer's 16-bit ones

// The parameter bytes that follow each command.
std::size_t parameter_count(std::uint8_t command)
{
    switch (command) {
    // Commands that run_command ignores, such as 38h, are counted too, or their parameters would
    // be taken for new commands.
    case 0x10: case 0x38: case 0x40: case 0xE0: case 0xE4:
        return 1;
    case 0x14: case 0x16: case 0x17: case 0x24: case 0x48: case 0x74: case 0x75: case 0x76: case 0x77:
        return 2;
    default:
        return 0;
    }
}

}  // namespace

bool SoundBlaster::is_port(std::uint16_t port) { return port >= 0x224 && port <= 0x22F && port != 0x228 && port != 0x229; }

std::uint8_t SoundBlaster::read(std::uint16_t port, std::uint64_t now, DmaController& dma, const std::uint8_t* memory)
{
    advance(now, dma, memory);
    switch (port) {
    case 0x225:
        return mixer_index_ == 0x02 ? master_volume_ : 0xFF;
    case 0x22A:
        // With nothing waiting, a read repeats the last byte given.
        if (!output_.empty()) {
            last_output_ = output_.front();
            output_.pop_front();
        }
        return last_output_;
    case 0x22C:
        return 0x7F;  // bit 7 clear: ready for a command
    case 0x22E:
        // Once the line is down, the next raise_irq counts as a new rise.
        irq_line_ = false;  // the acknowledge of the 8-bit interrupt
        return output_.empty() ? 0x7F : 0xFF;
    default:
        return 0xFF;
    }
}

void SoundBlaster::write(std::uint16_t port, std::uint8_t value, std::uint64_t now, DmaController& dma,
                         const std::uint8_t* memory)
{
    advance(now, dma, memory);
    switch (port) {
    case 0x224:
        mixer_index_ = value;
        break;
    case 0x225:
        if (mixer_index_ == 0x00)
            master_volume_ = 0x0E;  // the mixer's reset
        else if (mixer_index_ == 0x02)
            master_volume_ = value & 0x0E;
        break;
    case 0x226: {
        const bool line = value & 1;
        // The reset comes when bit 0 falls: the guest writes 1, then 0. A 0 with no 1 before it
        // does nothing.
        if (reset_line_ && !line)
            reset();
        reset_line_ = line;
        break;
    }
    case 0x22C:
        command(value, now);
        break;
    default:
        break;
    }
}

void SoundBlaster::reset()
{
    // Replaces whatever was waiting, so the first byte read after a reset is AAh.
    output_.assign(1, 0xAA);
    pending_command_.clear();
    transfer_ = Transfer::none;
    paused_at_.reset();
    high_speed_ = false;
    speaker_ = false;
    irq_line_ = false;
}

void SoundBlaster::command(std::uint8_t value, std::uint64_t now)
{
    if (high_speed_ && transfer_ != Transfer::none)
        return;  // high-speed mode hears nothing but a reset
    pending_command_.push_back(value);
    // The first byte decides how many must follow: 14h FFh 07h runs at its third byte, D0h at
    // once.
    if (pending_command_.size() == 1 + parameter_count(pending_command_[0]))
        run_command(now);
}

void SoundBlaster::run_command(std::uint64_t now)
{
    // The bytes are taken out first, so the next command starts from an empty list.
    const std::vector<std::uint8_t> c = std::move(pending_command_);
    pending_command_.clear();
    // The guest sends the length less one, low byte first: FFh 07h is 2047 + 1 = 2048 bytes.
    const auto length = [&] { return (std::uint32_t{c[1]} | std::uint32_t{c[2]} << 8) + 1; };
    switch (c[0]) {
    case 0x10:
        set_dac(c[1], now);
        break;
    case 0x14:
        start_transfer(Transfer::single_cycle, length(), now);
        break;
    case 0x1C:
        start_transfer(Transfer::auto_init, block_size_, now);
        break;
    case 0x20:
        output_.push_back(0x80);  // the ADC hears silence
        break;
    case 0x40:
        if (transfer_ != Transfer::none) {  // the rate changes from the next sample on
            // The base moves to the next sample due, so those already played keep their times and
            // only later ones get the new length.
            base_tick_ = std::max(sample_tick(played_), now);
            base_sample_ = block_first_ + played_;
        }
        time_constant_ = c[1];
        break;
    case 0x48:
        block_size_ = length();
        break;
    case 0x90:
    case 0x91:
        high_speed_ = true;
        start_transfer(c[0] == 0x90 ? Transfer::auto_init : Transfer::single_cycle, block_size_, now);
        break;
    case 0xD0:
        // A second D0h leaves the first pause's tick alone, or the time before it would not be
        // made up on resuming.
        if (transfer_ != Transfer::none && !paused_at_)
            paused_at_ = now;
        break;
    case 0xD4:
        if (paused_at_) {
            // Moving the base by the time spent paused leaves the next sample as far off as it was
            // when the pause began.
            base_tick_ += now - *paused_at_;
            paused_at_.reset();
        }
        break;
    case 0xD1:
    case 0xD3:
        speaker_ = c[0] == 0xD1;
        // The same byte is set again because its level depends on speaker_: D3h brings it to 0,
        // D1h brings it back.
        set_dac(dac_, now);
        break;
    case 0xD8:
        output_.push_back(speaker_ ? 0xFF : 0x00);
        break;
    case 0xDA:
        // Only noted here; advance looks at it when the block ends.
        exit_auto_init_ = true;  // the current block is the last
        break;
    case 0xE0:
        output_.push_back(static_cast<std::uint8_t>(~c[1]));
        break;
    case 0xE1:
        output_.push_back(0x02);
        output_.push_back(0x01);
        break;
    case 0xE4:
        test_register_ = c[1];
        break;
    case 0xE8:
        output_.push_back(test_register_);
        break;
    case 0xF2:
        // Raises the interrupt with no transfer needed.
        raise_irq();
        break;
    default:
        break;
    }
}

void SoundBlaster::start_transfer(Transfer kind, std::uint32_t length, std::uint64_t now)
{
    transfer_ = kind;
    // An exit asked of an earlier transfer must not end this one after its first block.
    exit_auto_init_ = false;
    paused_at_.reset();
    base_tick_ = now;
    base_sample_ = block_first_ = 0;
    block_length_ = length;
    played_ = 0;
    used_ = true;
}

std::uint64_t SoundBlaster::sample_tick(std::uint32_t index) const
{
    // A sample lasts (256 - time constant) us.
    const std::uint64_t samples = block_first_ + index - base_sample_;
    // Time constant 211 gives 45 us a sample, about 22222 Hz. The whole count is scaled at once,
    // so rounding does not add up from sample to sample.
    return base_tick_ + scale_down(samples * (256u - time_constant_), PIT_HZ, 1000000);
}

void SoundBlaster::advance(std::uint64_t now, DmaController& dma, const std::uint8_t* memory)
{
    // One call may play many samples and pass several block ends, in order, until the next event
    // lies after now.
    while (transfer_ != Transfer::none && !paused_at_) {
        if (played_ < block_length_) {
            const std::uint64_t tick = sample_tick(played_);
            if (tick > now)
                return;
            // When the channel gives no byte the DAC keeps its level, but the sample's time still
            // passes and it counts as played.
            if (const std::optional<std::uint8_t> byte = dma.next_byte(DMA_CHANNEL, memory))
                set_dac(*byte, tick);
            ++played_;
            continue;
        }
        // The tick just after the last sample has run its full length, not the tick at which it
        // starts.
        const std::uint64_t end = sample_tick(block_length_);
        if (end > now)
            return;
        raise_irq();
        if (transfer_ == Transfer::auto_init && !exit_auto_init_) {
            // Sample numbers run on across blocks, so the next block follows from the same base
            // without a gap. Its length is read afresh, so a 48h sent meanwhile takes effect here.
            block_first_ += block_length_;
            block_length_ = block_size_;
            played_ = 0;
        } else {
            transfer_ = Transfer::none;
            // Lets commands through again, which high-speed mode shut out during the transfer.
            high_speed_ = false;
        }
    }
}

std::optional<std::uint64_t> SoundBlaster::next_interrupt_tick() const
{
    if (transfer_ == Transfer::none || paused_at_)
        return std::nullopt;
    // The same tick at which advance raises the interrupt, so the two agree.
    return sample_tick(block_length_);
}

void SoundBlaster::raise_irq()
{
    // While the line is still up, another block's end makes no new rise; the guest must first read
    // 0x22E.
    if (!irq_line_)
        irq_rose_ = true;
    irq_line_ = true;
}

bool SoundBlaster::take_interrupt()
{
    const bool rose = irq_rose_;
    // Cleared on reading, so each rise is reported once.
    irq_rose_ = false;
    return rose;
}

void SoundBlaster::set_dac(std::uint8_t value, std::uint64_t tick)
{
    dac_ = value;
    // 128 is the middle: 255 gives 127 * 160 = 20320 and 0 gives -20480. With the speaker off the
    // level is 0, though dac_ keeps the byte.
    const std::int32_t level = speaker_ ? (std::int32_t{value} - 128) * DAC_SCALE : 0;
    if (level != level_) {
        wave_.step(tick, level - level_);
        level_ = level;
        used_ = true;
    }
}

void SoundBlaster::mix_into(std::int32_t* out, std::size_t n) { wave_.mix_into(out, n); }

std::int32_t SoundBlaster::master_gain() const
{
    // Each step down is 4 dB. Volume 0Eh gives 7 - 7 = 0 steps and a gain of 256; 08h gives 3
    // steps, 12 dB, and a gain of 64.
    const int steps_down = 7 - (master_volume_ >> 1);
    return static_cast<std::int32_t>(std::lround(256.0 * std::pow(10.0, -4.0 * steps_down / 20.0)));
}

namespace {

constexpr std::size_t SAVED_OUTPUT = 8;   // bytes waiting at 0x22A (a reset leaves one)
constexpr std::size_t SAVED_COMMAND = 3;  // a command's bytes before its last

}  // namespace

void SoundBlaster::save_state(StateWriter& w, std::uint64_t now) const
{
    w.put(reset_line_ ? 1 : 0, 1);
    save_queue(w, output_, SAVED_OUTPUT);
    w.put(last_output_, 1);
    save_queue(w, pending_command_, SAVED_COMMAND);
    w.put(time_constant_, 1);
    w.put(block_size_, 4);
    w.put(speaker_ ? 1 : 0, 1);
    w.put(high_speed_ ? 1 : 0, 1);
    w.put(test_register_, 1);
    w.put(static_cast<std::uint8_t>(transfer_), 1);
    w.put(exit_auto_init_ ? 1 : 0, 1);
    w.put(paused_at_ ? 1 : 0, 1);
    w.put(played_, 4);
    w.put(block_length_, 4);
    // In a pause the wait is measured from the tick it began, since the time passed since then
    // does not bring the next byte nearer.
    const std::uint64_t from = paused_at_ ? *paused_at_ : now;
    const std::uint64_t next = transfer_ != Transfer::none ? sample_tick(played_) : from;
    // Kept as a distance and not as a tick, so the state can be loaded at another now; a byte
    // already due gives 0.
    w.put(next > from ? next - from : 0, 4);  // ticks until the next byte is due
    w.put(irq_line_ ? 1 : 0, 1);
    w.put(mixer_index_, 1);
    w.put(master_volume_, 1);
    w.put(dac_, 1);
}

void SoundBlaster::load_state(StateReader& r, std::uint64_t now)
{
    reset_line_ = r.get(1) != 0;
    load_queue(r, output_, SAVED_OUTPUT);
    last_output_ = static_cast<std::uint8_t>(r.get(1));
    load_queue(r, pending_command_, SAVED_COMMAND);
    time_constant_ = static_cast<std::uint8_t>(r.get(1));
    block_size_ = static_cast<std::uint32_t>(r.get(4));
    speaker_ = r.get(1) != 0;
    high_speed_ = r.get(1) != 0;
    test_register_ = static_cast<std::uint8_t>(r.get(1));
    const auto kind = r.get(1);
    // A value above auto_init's is no kind of transfer and is taken as none.
    transfer_ = kind <= static_cast<std::uint8_t>(Transfer::auto_init) ? static_cast<Transfer>(kind) : Transfer::none;
    exit_auto_init_ = r.get(1) != 0;
    const bool paused = r.get(1) != 0;
    played_ = static_cast<std::uint32_t>(r.get(4));
    block_length_ = static_cast<std::uint32_t>(r.get(4));
    // Keeps the position within the block, whatever the state holds.
    played_ = std::min(played_, block_length_);
    const std::uint64_t next_in = r.get(4);
    irq_line_ = r.get(1) != 0;
    // The line comes back as it was, but loading alone reports no new interrupt.
    irq_rose_ = false;
    mixer_index_ = static_cast<std::uint8_t>(r.get(1));
    master_volume_ = static_cast<std::uint8_t>(r.get(1)) & 0x0E;
    const auto dac = static_cast<std::uint8_t>(r.get(1));
    block_first_ = 0;
    // With the base at the next sample, sample_tick(played_) gives exactly now + next_in.
    base_sample_ = played_;
    base_tick_ = now + next_in;
    // The pause counts as begun now, so D4h adds only the time spent paused since the load.
    paused_at_ = paused ? std::optional<std::uint64_t>(now) : std::nullopt;
    // Comes after speaker_ is restored, which decides the level; the step from the old level falls
    // at now.
    set_dac(dac, now);
}
