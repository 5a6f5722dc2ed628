// The benchmark report: whole elapsed seconds, truncated; no report under one second.
#include <gtest/gtest.h>

#include <string>

#include "app/benchmark_report.h"

namespace {

// Checks the benchmark report by comparing its whole text, headings and spacing included, with a
// string built from the two expected rates. Every test goes through one helper that narrows the
// frame skip to eight bits before the call, so a value above 255 would wrap there. The tests share
// no state.
std::string report(unsigned long long instructions, unsigned frames, unsigned frame_skip, int ms)
{
    return benchmark_report(instructions, frames, static_cast<std::uint8_t>(frame_skip), ms);
}

std::string expected_report(const std::string& ips, const std::string& fps)
{
    return "Zembo Benchmark\n-----------------\n- i8086 core \n      Instructions/s IPS = " + ips +
           "\n- GFX core \n      Frames/s FPS = " + fps + "\n";
}

TEST(BenchmarkReport, OneMillionInstructionsInFourSeconds)
{
    EXPECT_EQ(report(1000000, 0, 1, 4000), expected_report("250000", "0"));
}

TEST(BenchmarkReport, ElapsedSecondsAreTruncated)
{
    EXPECT_EQ(report(1000000, 0, 1, 2900), expected_report("500000", "0"));
    // The rate is truncated as well as the time: 2999 ms count as 2 s, and 5 / 2 gives 2.
    EXPECT_EQ(report(5, 0, 1, 2999), expected_report("2", "0"));
}

TEST(BenchmarkReport, UnderOneSecondPrintsNothing)
{
    EXPECT_EQ(report(1000000, 70, 1, 900), "");
    EXPECT_EQ(report(1000000, 70, 1, 999), "");
    EXPECT_EQ(report(0, 0, 1, 0), "");
}

TEST(BenchmarkReport, FramesAreMultipliedByTheFrameSkipPlusOne)
{
    EXPECT_EQ(report(0, 35, 1, 1000), expected_report("0", "70"));
    // 35 * (255 + 1) = 8960 frames over 2 s give 4480. The addition has to be wider than eight
    // bits, where 255 + 1 would be 0.
    EXPECT_EQ(report(0, 35, 255, 2000), expected_report("0", "4480"));
    EXPECT_EQ(report(0, 70, 0, 1500), expected_report("0", "70"));
}

TEST(BenchmarkReport, InstructionsBeyondThirtyTwoBitsAreDividedWhole)
{
    EXPECT_EQ(report(10000000000ull, 0, 1, 2000), expected_report("5000000000", "0"));
}

TEST(BenchmarkReport, FrameProductWrapsAtThirtyTwoBits)
{
    // 256 * 0x01000001 = 0x100000100, which is 0x100 modulo 2^32.
    EXPECT_EQ(report(0, 0x01000001u, 255, 1000), expected_report("0", "256"));
}

}  // namespace
