// The OPL's timers as AdLib detection sees them through the status byte, in guest ticks
// (1,193,182 a second: timer 1's 80 us step is 95.45 ticks, timer 2's 320 us 381.8).
#include <gtest/gtest.h>

#include "devices/sound/opl3.h"
#include "devices/sound/opl_timers.h"

namespace {

struct TimerCase {
    const char* name;
    std::uint8_t reg;       // 02h or 03h
    std::uint8_t preset;
    std::uint8_t control;   // 04h's start and mask bits
    std::uint64_t before;   // a tick with no flag yet
    std::uint64_t after;    // a tick with the flag set, if it sets
    std::uint8_t status;    // at `after`
};

class OplTimer : public testing::TestWithParam<TimerCase> {};

TEST_P(OplTimer, FlagSetsWhenItsTimerOverflows)
{
    const TimerCase& c = GetParam();
    OplTimers timers;
    timers.write(0x04, 0x60, 0);
    timers.write(0x04, 0x80, 0);
    timers.write(c.reg, c.preset, 0);
    timers.write(0x04, c.control, 1000);
    EXPECT_EQ(timers.status(1000 + c.before), 0);
    EXPECT_EQ(timers.status(1000 + c.after), c.status);
    timers.write(0x04, 0x80, 1000 + c.after);  // bit 7 clears the flags
    EXPECT_EQ(timers.status(1000 + c.after), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Detection, OplTimer,
    testing::Values(TimerCase{"timer1_one_step", 0x02, 0xFF, 0x21, 95, 96, 0xC0},
                    TimerCase{"timer1_256_steps", 0x02, 0x00, 0x21, 24436, 24437, 0xC0},
                    TimerCase{"timer2_one_step", 0x03, 0xFF, 0x42, 381, 382, 0xA0},
                    TimerCase{"timer1_masked", 0x02, 0xFF, 0x41, 95, 5000, 0x00},
                    TimerCase{"timer1_not_started", 0x02, 0xFF, 0x20, 95, 5000, 0x00}),
    [](const testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST(OplTimer, AFlagClearedWhileItsTimerRunsSetsAgainAtTheNextOverflow)
{
    OplTimers timers;
    timers.write(0x02, 0xFE, 0);  // two steps: 190.9 ticks
    timers.write(0x04, 0x01, 0);
    EXPECT_EQ(timers.status(200), 0xC0);
    timers.write(0x04, 0x80, 200);
    EXPECT_EQ(timers.status(381), 0);
    EXPECT_EQ(timers.status(382), 0xC0);
}

// The chip behind the ports: the status comes from the timers, and writing to the
// timers' registers alone leaves the sound part unmade.
TEST(OplTimer, TheChipReadsItsTimersThroughTheStatus)
{
    Opl3 opl;
    opl.write_address(0, 0x02);
    opl.write_data(0xFF, 0);
    opl.write_address(0, 0x04);
    opl.write_data(0x21, 0);
    EXPECT_EQ(opl.status(96), 0xC0);
    EXPECT_FALSE(opl.used());
    opl.write_address(1, 0x04);  // the second bank's 04h is the four-operator select
    opl.write_data(0x80, 100);
    EXPECT_EQ(opl.status(100), 0xC0);
    EXPECT_TRUE(opl.used());
}

}  // namespace
