// PIT channel 2 as the speaker sees it: its OUT line in every mode under the gate that
// port 0x61 bit 0 drives, and the edges that next_output_change announces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/pit.h"

namespace {

constexpr std::uint16_t CHANNEL2 = 0x42;
constexpr std::uint16_t CONTROL = 0x43;

void program_channel2(Pit& pit, int mode, std::uint16_t count, std::uint64_t now)
{
    pit.write(CONTROL, static_cast<std::uint8_t>(0xB0 | mode << 1), now);
    pit.write(CHANNEL2, static_cast<std::uint8_t>(count), now);
    pit.write(CHANNEL2, static_cast<std::uint8_t>(count >> 8), now);
}


struct GateCase {
    const char* name;
    int mode;
    std::uint16_t count;
    std::vector<std::pair<std::uint64_t, bool>> gate;  // (tick, level) from tick 0's low gate
    const char* out;                                      // ticks 0 to 19
};

class Channel2Gate : public testing::TestWithParam<GateCase> {};

// The count is written at tick 0 with the gate low; the gate then moves as listed, and
// OUT is read at each tick after the gate's move.
TEST_P(Channel2Gate, OutFollowsModeAndGate)
{
    const GateCase& c = GetParam();
    Pit pit;
    pit.set_gate(2, false, 0);
    program_channel2(pit, c.mode, c.count, 0);
    std::string out;
    auto next_move = c.gate.begin();
    for (std::uint64_t t = 0; t < 20; ++t) {
        for (; next_move != c.gate.end() && next_move->first == t; ++next_move)
            pit.set_gate(2, next_move->second, t);
        out += pit.output(2, t) ? '1' : '0';
    }
    EXPECT_EQ(out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Channel2Gate,
    testing::Values(
        // Mode 0 counts only while the gate is high: terminal count after 5 ticks of it.
        GateCase{"mode0_held", 0, 5, {{2, true}, {4, false}, {8, true}}, "00000000000111111111"},
        // Mode 1: the rising gate triggers; OUT low for the count; a new rise retriggers.
        GateCase{"mode1_retriggered", 1, 4, {{3, true}, {5, false}, {6, true}}, "11100000001111111111"},
        // Mode 2: held high while the gate is low; a rising gate starts a period.
        GateCase{"mode2_restarted", 2, 4, {{2, true}, {7, false}, {9, true}}, "11111011111101110111"},
        // Mode 3: a square wave from the rising gate, high while the gate is low.
        GateCase{"mode3_square", 3, 4, {{1, true}, {11, false}, {14, true}}, "11100110011111110011"},
        // Mode 4: the strobe comes count ticks after the write, counting only under a high gate.
        GateCase{"mode4_strobe", 4, 3, {{0, true}}, "11101111111111111111"},
        // Mode 5: the strobe comes count ticks after the rising gate.
        GateCase{"mode5_strobe", 5, 3, {{4, true}}, "11111110111111111111"}),
    [](const testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// next_output_change lands on every tick where OUT changes and on no other, in every
// mode, across a rewrite that waits for the period's end.
TEST(Channel2Gate, NextOutputChangeFindsEveryEdge)
{
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Pit pit;
        program_channel2(pit, mode, 7, 0);
        pit.set_gate(2, false, 1);
        pit.set_gate(2, true, 3);  // modes 1 and 5 start here
        pit.write(CHANNEL2, 5, 12);
        pit.write(CHANNEL2, 0, 12);  // modes 2 and 3 take it at the end of the period
        std::vector<std::uint64_t> expected;
        for (std::uint64_t t = 13; t < 80; ++t)
            if (pit.output(2, t) != pit.output(2, t - 1))
                expected.push_back(t);
        std::vector<std::uint64_t> found;
        for (std::optional<std::uint64_t> t = pit.next_output_change(2, 12); t && *t < 80;
             t = pit.next_output_change(2, *t))
            found.push_back(*t);
        EXPECT_EQ(found, expected);
    }
}

TEST(Channel2Gate, PeriodicWaveGivesTheSquareAndItsNextChange)
{
    Pit pit;
    program_channel2(pit, 3, 9, 0);
    const std::optional<Pit::Wave> wave = pit.periodic_wave(2, 4);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->period, 9u);
    EXPECT_EQ(wave->high_ticks, 5u);
    EXPECT_EQ(wave->until, UINT64_MAX);
    pit.write(CHANNEL2, 20, 4);
    pit.write(CHANNEL2, 0, 4);
    EXPECT_EQ(pit.periodic_wave(2, 4)->until, 9u);  // the rewrite waits for the period's end
    EXPECT_EQ(pit.periodic_wave(2, 9)->period, 20u);
    pit.set_gate(2, false, 30);
    EXPECT_FALSE(pit.periodic_wave(2, 30));
}

}  // namespace
