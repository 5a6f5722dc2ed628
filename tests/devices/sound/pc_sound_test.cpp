// The mixer's pace towards its sink: frames in 10 ms steps of guest time, and a live
// sink (an audio device) given only the last second after a long stop.
#include <gtest/gtest.h>

#include "devices/pc_board.h"
#include "tests/support/sound_recording.h"
#include "tests/support/wav_analysis.h"

namespace {

class LiveRecording : public SoundRecording {
public:
    bool live() const override { return true; }
};

// A 1000 Hz speaker tone from tick 0, then guest time at `seconds`.
template <typename Sink>
std::vector<std::int16_t> tone_heard_after(double seconds)
{
    GuestClock clock;
    clock.use_instruction_count(1000);
    PcBoard board{clock};
    Sink sink;
    board.sound().set_sink(&sink);
    board.io_write(0x43, 0xB6);
    board.io_write(0x42, 0xA9);
    board.io_write(0x42, 0x04);
    board.io_write(0x61, 0x03);
    clock.set_instructions(static_cast<std::uint64_t>(seconds * 1e6));
    board.update();
    return sink.left();
}

TEST(PcSound, AFileGetsEveryFrameALiveSinkTheLastSecond)
{
    const std::vector<std::int16_t> file = tone_heard_after<SoundRecording>(3.0);
    const std::vector<std::int16_t> live = tone_heard_after<LiveRecording>(3.0);
    EXPECT_EQ(file.size(), 144000u);
    EXPECT_EQ(live.size(), 48000u);
    EXPECT_NEAR(pitch_hz(live, SAMPLE_RATE, 0, live.size()), 1193182.0 / 1193, 1.0);
    // The same tone: once the speaker's DC blocker has settled, the same frames.
    for (std::size_t i = 1; i <= 1000; ++i)
        EXPECT_NEAR(live[live.size() - i], file[file.size() - i], 1) << i;
}

TEST(PcSound, FramesAreMadeInStepsOf10Ms)
{
    GuestClock clock;
    clock.use_instruction_count(1000);
    PcBoard board{clock};
    SoundRecording sink;
    board.sound().set_sink(&sink);
    clock.set_instructions(9999);
    board.update();
    EXPECT_TRUE(sink.frames().empty());
    clock.set_instructions(10001);
    board.update();
    EXPECT_EQ(sink.frames().size(), 480u);
}

}  // namespace
