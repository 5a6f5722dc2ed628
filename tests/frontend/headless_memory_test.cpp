// The headless free run that the benchmark measures stays within 16 MB of resident memory.
#include <gtest/gtest.h>

#include "headless_free_run.h"

namespace {

constexpr double MOST_RESIDENT_MB = 16.0;

TEST(HeadlessFreeRun, PeakResidentMemoryStaysWithin16MB)
{
    const FreeRunFigures run = headless_free_run("bench_intro_long");
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_GT(run.instructions, 100000000u) << "the guest's 600 frames ran";
    EXPECT_GT(run.peak_resident_mb, 0.0);
    EXPECT_LE(run.peak_resident_mb, MOST_RESIDENT_MB);
}

}  // namespace
