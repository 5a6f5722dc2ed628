// The headless free run stays within 16 MB of resident memory: the run the benchmark
// measures, and a guest that makes about as many decoded blocks as 60 KB of code can.
#include <gtest/gtest.h>

#include "tests/app/headless_free_run.h"

namespace {

constexpr double MOST_RESIDENT_MB = 16.0;

// Under AddressSanitizer (make asan) the shadow memory is resident too: the bound does
// not apply there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEMBO_UNDER_ASAN 1
#endif
#endif
#ifdef ZEMBO_UNDER_ASAN
constexpr bool RESIDENT_BOUND_APPLIES = false;
#else
constexpr bool RESIDENT_BOUND_APPLIES = true;
#endif

struct MemoryCase {
    const char* guest;
    std::uint64_t least_instructions;  // so that the guest surely ran to its end
};

TEST(HeadlessFreeRun, PeakResidentMemoryStaysWithin16MB)
{
    const MemoryCase cases[] = {{"bench_intro_long", 100000000}, {"e2e_many_blocks", 30002}};
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.guest);
        const FreeRunFigures run = headless_free_run(c.guest);
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_GE(run.instructions, c.least_instructions);
        EXPECT_GT(run.peak_resident_mb, 0.0);
        if (RESIDENT_BOUND_APPLIES)
            EXPECT_LE(run.peak_resident_mb, MOST_RESIDENT_MB);
    }
}

}  // namespace
