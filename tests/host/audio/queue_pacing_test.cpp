// The audio device's queue kept near 25 ms (1200 frames): chunks of 10 ms (480 frames)
// as they are, stretched when it runs low, shortened or dropped when it holds too much.
#include <gtest/gtest.h>

#include "host/audio/queue_pacing.h"

namespace {

struct PacingCase {
    std::size_t queued;
    std::size_t length;  // of a 480-frame chunk
    std::size_t silence;
};

TEST(QueuePacing, TheQueueStaysNearItsTarget)
{
    const PacingCase cases[] = {
        {0, 480, 1200},     // empty: primed with silence, the chunk as it is
        {100, 720, 0},      // low: stretched by half at most
        {599, 720, 0},
        {600, 480, 0},      // between half and twice the target: as it is
        {2400, 480, 0},
        {2401, 0, 0},       // 1201 frames too many: the chunk dropped
        {2500, 0, 0},
    };
    for (const PacingCase& c : cases) {
        EXPECT_EQ(paced_length(c.queued, 480), c.length) << c.queued;
        EXPECT_EQ(priming_silence(c.queued), c.silence) << c.queued;
    }
}

TEST(QueuePacing, AShortenedChunkLosesItsExcess)
{
    EXPECT_EQ(paced_length(2401, 2000), 799u);  // 1201 too many
}

TEST(QueuePacing, ResamplingKeepsTheEndsAndInterpolates)
{
    const StereoFrame ramp[] = {{0, 0}, {100, -100}, {200, -200}};
    const std::vector<StereoFrame> longer = resampled(ramp, 3, 5);
    ASSERT_EQ(longer.size(), 5u);
    EXPECT_EQ(longer[0], (StereoFrame{0, 0}));
    EXPECT_EQ(longer[1], (StereoFrame{50, -50}));
    EXPECT_EQ(longer[4], (StereoFrame{200, -200}));
    EXPECT_EQ(resampled(ramp, 3, 2).back(), (StereoFrame{200, -200}));
}

}  // namespace
