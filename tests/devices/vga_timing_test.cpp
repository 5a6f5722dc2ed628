#include <gtest/gtest.h>

#include "devices/guest_clock.h"
#include "devices/vga_timing.h"

namespace {

struct BeamCase {
    std::uint64_t instruction;
    std::uint8_t status;
    std::uint64_t frame;
};

void PrintTo(const BeamCase& c, std::ostream* os) { *os << "instruction " << c.instruction; }

class VgaStatus : public testing::TestWithParam<BeamCase> {};

// At 1000 instructions per ms an instruction is 1.193 ticks. The edges, from the dot
// clock: dot 640 (horizontal blanking) at 25.4 us, the same dot of line 399 at
// 12.704 ms, line 400 (vertical blanking) at 12.711 ms, line 412
// (retrace) at 13.092 ms, line 414 at 13.156 ms, frame 1 at 14.268 ms, its retrace at
// 27.361 ms; each is reached by the first instruction whose tick passes it.
TEST_P(VgaStatus, RetraceAndBlankingFollowTheBeam)
{
    GuestClock clock;
    ASSERT_TRUE(clock.use_instruction_count(1000));
    clock.set_instructions(GetParam().instruction);
    EXPECT_EQ(vga_input_status(clock.now()), GetParam().status);
    EXPECT_EQ(vga_frame_number(clock.now()), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Table, VgaStatus,
                         testing::Values(BeamCase{0, 0x00, 0}, BeamCase{25, 0x00, 0}, BeamCase{26, 0x01, 0},
                                         BeamCase{12704, 0x00, 0}, BeamCase{12705, 0x01, 0},
                                         BeamCase{12712, 0x01, 0},
                                         BeamCase{13092, 0x01, 0}, BeamCase{13093, 0x09, 0},
                                         BeamCase{13156, 0x09, 0}, BeamCase{13157, 0x01, 0},
                                         BeamCase{14268, 0x01, 0}, BeamCase{14269, 0x00, 1},
                                         BeamCase{27361, 0x01, 1}, BeamCase{27362, 0x09, 1}));

TEST(VgaTiming, RetraceStartTicksMatchTheStatusBitAndRunAt70Hz)
{
    for (const std::uint64_t frame : {0ull, 1ull, 69ull, 70ull, 100000ull}) {
        const std::uint64_t tick = vga_retrace_start_tick(frame);
        EXPECT_EQ(vga_input_status(tick - 1) & 0x08, 0) << frame;
        EXPECT_EQ(vga_input_status(tick) & 0x08, 0x08) << frame;
        EXPECT_EQ(vga_frame_number(tick), frame);
    }
    // 70 frames take just under a second: 70.086 Hz.
    EXPECT_LT(vga_retrace_start_tick(70) - vga_retrace_start_tick(0), PIT_HZ);
    EXPECT_GT(vga_retrace_start_tick(71) - vga_retrace_start_tick(0), PIT_HZ);
}

TEST(VgaTiming, RetraceLastsTwoLines)
{
    std::uint64_t ticks_in_retrace = 0;
    const std::uint64_t start = vga_retrace_start_tick(3);
    for (std::uint64_t tick = start - 100; tick < start + 200; ++tick)
        ticks_in_retrace += (vga_input_status(tick) & 0x08) ? 1 : 0;
    // Two lines of 800 dots at 25.175 MHz: 63.6 us, 75.8 ticks.
    EXPECT_GE(ticks_in_retrace, 75u);
    EXPECT_LE(ticks_in_retrace, 76u);
}

}  // namespace
