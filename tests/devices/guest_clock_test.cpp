#include <gtest/gtest.h>

#include "devices/guest_clock.h"

namespace {

struct ClockCase {
    std::uint32_t per_ms;
    std::uint64_t instructions;
    std::uint64_t ticks;  // instructions / per_ms milliseconds at 1,193,182 ticks per second
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.instructions << " at " << c.per_ms << "/ms"; }

class InstructionTime : public testing::TestWithParam<ClockCase> {};

TEST_P(InstructionTime, CountsPitTicksRoundedDown)
{
    GuestClock clock;
    ASSERT_TRUE(clock.use_instruction_count(GetParam().per_ms));
    clock.set_instructions(GetParam().instructions);
    EXPECT_EQ(clock.now(), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Table, InstructionTime,
                         testing::Values(ClockCase{1000, 0, 0}, ClockCase{1000, 1000, 1193},
                                         ClockCase{1000, 1000000, 1193182}, ClockCase{1, 1, 1193},
                                         ClockCase{1, 1000, 1193182},
                                         // 838 instructions make 0.838 ms = 999.89 ticks
                                         ClockCase{1000, 838, 999}, ClockCase{1000, 839, 1001},
                                         // a day at 4 million per ms still fits
                                         ClockCase{4000000, 4000000ull * 86400000, 1193182ull * 86400}));

TEST(InstructionTime, InstructionsAtIsTheFirstCountThatReachesATick)
{
    GuestClock clock;
    ASSERT_TRUE(clock.use_instruction_count(1000));
    for (const std::uint64_t tick : {1ull, 999ull, 1000ull, 1193ull, 1194ull, 65536ull, 1193182ull}) {
        const std::uint64_t count = clock.instructions_at(tick);
        clock.set_instructions(count);
        EXPECT_GE(clock.now(), tick) << tick;
        clock.set_instructions(count - 1);
        EXPECT_LT(clock.now(), tick) << tick;
    }
}

TEST(InstructionTime, RefusesZeroInstructionsPerMillisecond)
{
    GuestClock clock;
    EXPECT_FALSE(clock.use_instruction_count(0));
    EXPECT_FALSE(clock.counts_instructions());
    EXPECT_TRUE(clock.use_instruction_count(5));
    EXPECT_TRUE(clock.counts_instructions());
}

TEST(HostTime, FollowsTheHostAndIgnoresInstructions)
{
    GuestClock clock;
    clock.use_host_time();
    const std::uint64_t before = clock.now();
    clock.set_instructions(1000000000);
    EXPECT_LT(clock.now() - before, PIT_HZ);  // far less than the second a count would say
    EXPECT_FALSE(clock.counts_instructions());
}

}  // namespace

namespace {

std::uint64_t ticks_of_ns(std::uint64_t ns) { return scale_down(ns, PIT_HZ, 1000000000); }

// Between two readings of the host, guest time moves on with the count at the pace the
// host ran the instructions before the last one; a reading brings it to the host, never
// back, and where it had run ahead it stands still until the host catches up.
TEST(HostTime, FollowsTheReadingsAndTheCountBetweenThem)
{
    GuestClock clock;
    clock.use_host_time();
    clock.follow_host(1000000);
    EXPECT_EQ(clock.now(), ticks_of_ns(1000000));
    clock.set_instructions(100000);
    EXPECT_EQ(clock.now(), ticks_of_ns(1000000)) << "no pace before two readings";
    clock.follow_host(2000000);  // 100,000 instructions in 1 ms: 10 ns each
    clock.set_instructions(150000);
    EXPECT_EQ(clock.now(), ticks_of_ns(2500000));
    const std::uint64_t tick = ticks_of_ns(2700000);
    const std::uint64_t due = clock.instructions_at(tick);
    clock.set_instructions(due);
    EXPECT_GE(clock.now(), tick);
    clock.set_instructions(due - 1);
    EXPECT_LT(clock.now(), tick);

    clock.set_instructions(150000);
    clock.follow_host(2200000);  // behind guest time
    EXPECT_EQ(clock.now(), ticks_of_ns(2500000));
    clock.set_instructions(400000);
    EXPECT_EQ(clock.now(), ticks_of_ns(2500000)) << "guest time waits for the host";
    EXPECT_EQ(clock.instructions_at(ticks_of_ns(2600000)), UINT64_MAX);
    clock.follow_host(3000000);
    EXPECT_EQ(clock.now(), ticks_of_ns(3000000));
}

}  // namespace
