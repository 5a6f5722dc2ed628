/*
 * Answers the guest on the two MPU ports and plays the MIDI it sends. A write first sees that
 * loading the synthesizer has been tried; a command then queues an acknowledge and sets the mode,
 * while a data byte goes through the parser, whose whole messages reach the synthesizer at the
 * write's sample. Reads only look at the queue of answers and drain it.
 */
#include "devices/sound/mpu401.h"

#include <algorithm>

#include "devices/sound/general_midi_synth.h"
#include "devices/sound/sound_clock.h"

namespace {

constexpr std::uint8_t ACKNOWLEDGE = 0xFE;
constexpr std::uint8_t RESET = 0xFF;
constexpr std::uint8_t UART_MODE = 0x3F;
constexpr std::uint8_t NOTHING_TO_READ = 0x80;

}  // namespace

class Mpu401::Synth : public RenderedChip {
public:
    Synth(std::unique_ptr<GeneralMidiSynth> synth, std::uint64_t now) : synth_(std::move(synth))
    {
        start_at(samples_before(now));
    }

    void play(const std::vector<std::uint8_t>& message, std::uint64_t now)
    {
        // Frames before this sample are rendered with the notes as they stood; the message is
        // heard from this sample on.
        render_to(samples_before(now));
        synth_->play(message);
    }

private:
    void render(std::int16_t* frames, std::size_t n) override { synth_->render(frames, n); }

    std::unique_ptr<GeneralMidiSynth> synth_;
};

Mpu401::Mpu401() = default;
Mpu401::~Mpu401() = default;

std::uint8_t Mpu401::read(std::uint16_t port)
{
    if (port == 0x331)
        return output_.empty() ? NOTHING_TO_READ : 0x00;
    if (output_.empty())
        return 0xFF;
    const std::uint8_t byte = output_.front();
    output_.pop_front();
    return byte;
}

void Mpu401::touch(std::uint64_t now)
{
    if (touched_)
        return;
    // Set before the attempt, so a load that fails is not tried again at each write.
    touched_ = true;
    if (std::unique_ptr<GeneralMidiSynth> synth = GeneralMidiSynth::open(soundfont_, load_error_))
        synth_ = std::make_unique<Synth>(std::move(synth), now);
}

void Mpu401::write(std::uint16_t port, std::uint8_t value, std::uint64_t now)
{
    touch(now);
    if (port == 0x331) {
        // In UART mode only a reset is a command; it leaves UART mode. Any command of
        // the intelligent mode is acknowledged and does nothing more here.
        if (uart_ && value != RESET)
            return;
        // Commands other than 3Fh give false here, which changes nothing for those that arrive
        // outside UART mode.
        uart_ = value == UART_MODE;
        output_.push_back(ACKNOWLEDGE);
        return;
    }
    // The parser is asked before synth_, so it follows the stream even when nothing can play it.
    if (uart_ && parser_.feed(value) && synth_)
        synth_->play(parser_.message(), now);
}

void Mpu401::mix_into(std::int32_t* out, std::uint64_t first, std::uint64_t end)
{
    if (synth_)
        synth_->mix_into(out, first, end);
}

namespace {

constexpr std::size_t SAVED_ANSWERS = 4;

}  // namespace

void Mpu401::save_state(StateWriter& w) const
{
    w.put(uart_ ? 1 : 0, 1);
    save_queue(w, output_, SAVED_ANSWERS);
}

void Mpu401::load_state(StateReader& r)
{
    uart_ = r.get(1) != 0;
    load_queue(r, output_, SAVED_ANSWERS);
    // A message cut short by the snapshot is dropped, and running status with it.
    parser_ = MidiParser{};
}
