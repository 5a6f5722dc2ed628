#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/guest_clock.h"
#include "devices/pit.h"

namespace {

constexpr std::uint16_t CHANNEL0 = 0x40;
constexpr std::uint16_t CONTROL = 0x43;
constexpr std::uint16_t CHANNEL2 = 0x42;

// A channel in a mode with low-then-high access, its count written at tick now.
void program_channel(Pit& pit, int channel, int mode, std::uint16_t count, std::uint64_t now)
{
    const auto port = static_cast<std::uint16_t>(CHANNEL0 + channel);
    pit.write(CONTROL, static_cast<std::uint8_t>(channel << 6 | 0x30 | mode << 1), now);
    pit.write(port, static_cast<std::uint8_t>(count), now);
    pit.write(port, static_cast<std::uint8_t>(count >> 8), now);
}

void program_channel0(Pit& pit, int mode, std::uint16_t count, std::uint64_t now)
{
    program_channel(pit, 0, mode, count, now);
}

std::uint16_t read_count(Pit& pit, std::uint64_t now)
{
    const std::uint8_t low = pit.read(CHANNEL0, now);
    return static_cast<std::uint16_t>(low | pit.read(CHANNEL0, now) << 8);
}

struct CountCase {
    int mode;
    std::uint16_t count;  // as written: 0 is 65536
    std::uint64_t elapsed;
    std::uint16_t expected;
    bool out;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << " count " << c.count << " after " << c.elapsed;
}

class PitCount : public testing::TestWithParam<CountCase> {};

TEST_P(PitCount, LiveCountAndOutputFollowGuestTime)
{
    const CountCase& c = GetParam();
    Pit pit;
    program_channel0(pit, c.mode, c.count, 100);
    EXPECT_EQ(read_count(pit, 100 + c.elapsed), c.expected);
    EXPECT_EQ(pit.output(0, 100 + c.elapsed), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PitCount,
    testing::Values(
        // Mode 2 counts N..1, low for the tick at 1, and reloads.
        CountCase{2, 1000, 0, 1000, true}, CountCase{2, 1000, 1, 999, true},
        CountCase{2, 1000, 999, 1, false}, CountCase{2, 1000, 1000, 1000, true},
        CountCase{2, 1000, 2500, 500, true},
        // Mode 3 counts down by two in each half; high for the first half.
        CountCase{3, 1000, 0, 1000, true}, CountCase{3, 1000, 1, 998, true},
        CountCase{3, 1000, 499, 2, true}, CountCase{3, 1000, 500, 1000, false},
        CountCase{3, 1000, 999, 2, false}, CountCase{3, 1000, 1000, 1000, true},
        // Mode 0 counts down once, goes high at 0 and keeps wrapping.
        CountCase{0, 100, 0, 100, false}, CountCase{0, 100, 99, 1, false},
        CountCase{0, 100, 100, 0, true}, CountCase{0, 100, 101, 0xFFFF, true},
        // A count of 0 is 65536, read as 0.
        CountCase{2, 0, 0, 0, true}, CountCase{2, 0, 1, 0xFFFF, true},
        CountCase{2, 0, 65535, 1, false}, CountCase{2, 0, 65536, 0, true},
        // Modes 6 and 7 are 2 and 3.
        CountCase{6, 10, 3, 7, true}, CountCase{7, 10, 5, 10, false}));

TEST(Pit, Irq0EdgesAtADivisorFallOnExactInstructions)
{
    // 1000 instructions per ms and divisor 1193: edges every 1193 ticks, at instructions
    // 1000, 2000, 3000 (1193 ticks are 999.85 instructions, 2386 are 1999.7).
    GuestClock clock;
    ASSERT_TRUE(clock.use_instruction_count(1000));
    Pit pit;
    program_channel0(pit, 2, 1193, clock.now());
    std::vector<std::uint64_t> raised_at;
    for (std::uint64_t n = 0; n <= 3500; ++n) {
        clock.set_instructions(n);
        if (pit.take_irq0(clock.now()))
            raised_at.push_back(n);
    }
    EXPECT_EQ(raised_at, (std::vector<std::uint64_t>{1000, 2000, 3000}));
    EXPECT_EQ(pit.next_irq0_tick(), 4 * 1193u);
    EXPECT_EQ(clock.instructions_at(*pit.next_irq0_tick()), 4000u);
}

TEST(Pit, NextIrq0TickAndEdgesLostWhileNotTaken)
{
    Pit pit;
    program_channel0(pit, 3, 500, 1000);
    EXPECT_EQ(pit.next_irq0_tick(), 1500u);
    EXPECT_FALSE(pit.take_irq0(1499));
    EXPECT_TRUE(pit.take_irq0(1500));
    EXPECT_FALSE(pit.take_irq0(1500));
    EXPECT_EQ(pit.next_irq0_tick(), 2000u);
    // Three edges pass unseen: one request, and the next edge is after now.
    EXPECT_TRUE(pit.take_irq0(3700));
    EXPECT_EQ(pit.next_irq0_tick(), 4000u);
}

TEST(Pit, ModeZeroRaisesOnceAndAControlWordStopsTheChannel)
{
    Pit pit;
    program_channel0(pit, 0, 300, 0);
    EXPECT_EQ(pit.next_irq0_tick(), 300u);
    EXPECT_TRUE(pit.take_irq0(400));
    EXPECT_EQ(pit.next_irq0_tick(), std::nullopt);
    EXPECT_FALSE(pit.take_irq0(100000));

    pit.write(CONTROL, 0x34, 500);  // mode 2, waiting for its count
    EXPECT_EQ(pit.next_irq0_tick(), std::nullopt);
    pit.write(CHANNEL0, 0x10, 600);
    EXPECT_EQ(pit.next_irq0_tick(), std::nullopt);  // only the low byte so far
    pit.write(CHANNEL0, 0x00, 700);
    EXPECT_EQ(pit.next_irq0_tick(), 700u + 16);
}

TEST(Pit, TheBiosLeavesChannel0At18Hz)
{
    Pit pit;
    EXPECT_EQ(pit.next_irq0_tick(), 65536u);
    EXPECT_EQ(read_count(pit, 2), 65532);  // mode 3: down by two per tick
}

TEST(Pit, ARewriteInMode2WaitsForTheEndOfThePeriod)
{
    Pit pit;
    program_channel0(pit, 2, 1000, 0);
    pit.write(CHANNEL0, 0xF4, 300);  // 500, low byte
    pit.write(CHANNEL0, 0x01, 300);
    EXPECT_EQ(read_count(pit, 999), 1);
    EXPECT_EQ(read_count(pit, 1000), 500);
    EXPECT_EQ(pit.next_irq0_tick(), 1000u);
    EXPECT_TRUE(pit.take_irq0(1000));
    EXPECT_EQ(pit.next_irq0_tick(), 1500u);
    EXPECT_TRUE(pit.take_irq0(1500));
    EXPECT_EQ(pit.next_irq0_tick(), 2000u);
}

struct AccessCase {
    std::uint8_t control;
    std::vector<std::uint8_t> count_bytes;
    std::uint32_t period;
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << "control " << int{c.control}; }

class PitAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(PitAccess, CountBytesFollowTheAccessMode)
{
    Pit pit;
    pit.write(CONTROL, GetParam().control, 0);
    for (const std::uint8_t byte : GetParam().count_bytes)
        pit.write(CHANNEL0, byte, 0);
    EXPECT_EQ(pit.next_irq0_tick(), GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(Table, PitAccess,
                         testing::Values(AccessCase{0x14, {100}, 100},            // low byte only
                                         AccessCase{0x24, {2}, 512},              // high byte only
                                         AccessCase{0x34, {0x34, 0x12}, 0x1234},  // low, then high
                                         AccessCase{0x34, {0, 0}, 65536}));       // 0 is 65536

TEST(Pit, ALatchedCountHoldsUntilRead)
{
    Pit pit;
    program_channel0(pit, 2, 1000, 0);
    pit.write(CONTROL, 0x00, 10);  // latch channel 0
    pit.write(CONTROL, 0x00, 20);  // a second latch before reading is ignored
    EXPECT_EQ(read_count(pit, 500), 990);
    EXPECT_EQ(read_count(pit, 500), 500);  // the latch is gone

    // The low byte read alone leaves the high byte latched.
    pit.write(CONTROL, 0x00, 600);
    EXPECT_EQ(pit.read(CHANNEL0, 700), 400 & 0xFF);
    EXPECT_EQ(pit.read(CHANNEL0, 800), 400 >> 8);
}

TEST(Pit, ReadBackLatchesStatusThenCount)
{
    Pit pit;
    pit.write(CONTROL, 0x34, 0);
    pit.write(CONTROL, 0xE2, 0);  // status only, channel 0
    // Out high, null count (no count yet), access 3, mode 2.
    EXPECT_EQ(pit.read(CHANNEL0, 0), 0x80 | 0x40 | 0x34);

    pit.write(CHANNEL0, 0xE8, 0);
    pit.write(CHANNEL0, 0x03, 0);  // 1000
    pit.write(CONTROL, 0xC2, 999);  // count and status, channel 0
    EXPECT_EQ(pit.read(CHANNEL0, 1200), 0x34);  // out low at count 1, count loaded
    EXPECT_EQ(read_count(pit, 1200), 1);
    EXPECT_EQ(read_count(pit, 1200), 800);  // live again

    pit.write(CONTROL, 0xD2, 1300);  // count only
    EXPECT_EQ(read_count(pit, 1400), 700);
}

TEST(Pit, Channel2CountsForTheSpeakerWithoutRaisingIrq0)
{
    Pit pit;
    pit.write(CONTROL, 0xB6, 0);  // channel 2, access 3, mode 3
    pit.write(0x42, 100, 0);
    pit.write(0x42, 0, 0);
    EXPECT_TRUE(pit.output(2, 49));
    EXPECT_FALSE(pit.output(2, 50));
    EXPECT_EQ(pit.next_irq0_tick(), 65536u);  // channel 0 unchanged
}

// Channel 2 as the speaker sees it: OUT in every mode under the gate that port 0x61
// bit 0 drives, and the edges that next_output_change announces.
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
    program_channel(pit, 2, c.mode, c.count, 0);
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
        program_channel(pit, 2, mode, 7, 0);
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
    program_channel(pit, 2, 3, 9, 0);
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
