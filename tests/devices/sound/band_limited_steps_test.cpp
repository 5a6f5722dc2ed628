// Steps at exact guest ticks, sampled at 48 kHz: each reaches exactly its size, and a
// step later by a fraction of a sample crosses its middle that much later.
#include <gtest/gtest.h>

#include <vector>

#include "devices/sound/band_limited_steps.h"
#include "devices/sound/sound_clock.h"

namespace {

std::vector<std::int32_t> samples(BandLimitedSteps& wave, std::size_t n)
{
    std::vector<std::int32_t> out(n, 0);
    wave.mix_into(out.data(), n);
    return out;
}

// Where the output crosses half of a step of size `size` that starts at 0, by linear
// interpolation between two samples.
double middle_crossing(const std::vector<std::int32_t>& s, std::int32_t size)
{
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < size / 2 && s[i] >= size / 2)
            return static_cast<double>(i - 1) + static_cast<double>(size / 2 - s[i - 1]) / (s[i] - s[i - 1]);
    return -1;
}

TEST(BandLimitedSteps, EveryStepEndsAtExactlyItsSize)
{
    BandLimitedSteps wave;
    for (std::uint64_t k = 0; k < 40; ++k)
        wave.step(1000 + k * 777, k % 2 == 0 ? 12345 : -12000);
    const std::vector<std::int32_t> s = samples(wave, 2000);
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), 20 * 345);
}

TEST(BandLimitedSteps, AStepLaterByAFractionOfASampleCrossesThatMuchLater)
{
    const double ticks_per_sample = static_cast<double>(PIT_HZ) / SAMPLE_RATE;  // 24.86
    double first = 0;
    for (std::uint64_t offset = 0; offset <= 24; offset += 4) {
        SCOPED_TRACE(offset);
        BandLimitedSteps wave;
        wave.step(tick_of_sample(100) + offset, 10000);
        const double crossing = middle_crossing(samples(wave, 200), 10000);
        if (offset == 0)
            first = crossing;
        EXPECT_NEAR(crossing - first, static_cast<double>(offset) / ticks_per_sample, 0.05);
    }
    EXPECT_GT(first, 100.0);  // the wave lags its steps by the filter's half length
    EXPECT_LT(first, 120.0);
}

TEST(BandLimitedSteps, SkippedSamplesKeepTheLevel)
{
    BandLimitedSteps wave;
    wave.step(tick_of_sample(10), 5000);
    wave.skip(100);
    EXPECT_EQ(samples(wave, 3), (std::vector<std::int32_t>{5000, 5000, 5000}));
    EXPECT_EQ(wave.next_sample(), 103u);
}

}  // namespace
