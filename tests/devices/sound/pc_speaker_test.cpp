// The speaker through the board's ports, recorded: 1-bit sample playback by channel 2's
// one-shot (a pulse whose width follows the sample) is heard as the samples' tune, and
// a carrier above hearing as its average.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "devices/pc_board.h"
#include "tests/support/sound_recording.h"
#include "tests/support/wav_analysis.h"

namespace {

// A board at 1000 instructions a guest millisecond with its sound recorded.
struct RecordedBoard {
    GuestClock clock;
    PcBoard board{clock};
    SoundRecording recording;
    RecordedBoard()
    {
        clock.use_instruction_count(1000);
        board.sound().set_sink(&recording);
    }
    void out(std::uint64_t instruction, std::uint16_t port, std::uint8_t value)
    {
        clock.set_instructions(instruction);
        board.io_write(port, value);
    }
    std::vector<std::int16_t> left_until(std::uint64_t instruction)
    {
        clock.set_instructions(instruction);
        board.sound().render_to(clock.now());
        return recording.left();
    }
};

TEST(PcSpeaker, PulseWidthSamplesSoundAsTheirTune)
{
    RecordedBoard pc;
    pc.out(0, 0x61, 0x03);
    pc.out(0, 0x43, 0x90);  // channel 2, low byte only, mode 0
    // A 440 Hz sine as pulse widths of 1 to 49 ticks, one sample every 45 us (22 kHz).
    for (std::uint64_t at = 0; at < 300000; at += 45) {
        const double phase = 2 * std::numbers::pi * 440.0 * static_cast<double>(at) / 1e6;
        pc.out(at, 0x42, static_cast<std::uint8_t>(25 + std::lround(24 * std::sin(phase))));
    }
    const std::vector<std::int16_t> left = pc.left_until(300000);
    EXPECT_NEAR(pitch_hz(left, SAMPLE_RATE, 2400, left.size()), 440.0, 1.0);
    EXPECT_GT(peak(left), 2000);
}

TEST(PcSpeaker, ACarrierAboveHearingIsItsAverage)
{
    RecordedBoard pc;
    pc.out(0, 0x43, 0xB6);
    pc.out(0, 0x42, 20);  // 59.7 kHz
    pc.out(0, 0x42, 0);
    pc.out(0, 0x61, 0x03);
    pc.out(100000, 0x61, 0x00);
    const std::vector<std::int16_t> left = pc.left_until(200000);
    EXPECT_GT(peak(left), 2000);  // the speaker moved once, to half way, and back
    EXPECT_LE(swings(left, peak(left) / 5).size(), 1u);
    EXPECT_TRUE(pc.board.sound().devices_used() == "haut-parleur");
}

TEST(PcSpeaker, AClosedSpeakerStaysSilentWhateverChannel2Does)
{
    RecordedBoard pc;
    pc.out(0, 0x43, 0xB6);
    pc.out(0, 0x42, 0xA8);
    pc.out(0, 0x42, 0x0A);
    pc.out(0, 0x61, 0x01);  // gate only: channel 2 runs, bit 1 keeps the speaker off
    const std::vector<std::int16_t> left = pc.left_until(100000);
    EXPECT_EQ(left.size(), 4799u);
    EXPECT_EQ(peak(left), 0);
    EXPECT_TRUE(pc.board.sound().devices_used().empty());
}

}  // namespace
