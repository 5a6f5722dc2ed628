// The VGA's beam in guest time, as the BIOS's modes set the CRTC: where it is (input
// status 1, the frame and the line) and where its next vertical retrace begins.
#include <gtest/gtest.h>

#include "bios/video_modes.h"
#include "devices/guest_clock.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"

namespace {

struct ModeBeam {
    Vga vga;
    explicit ModeBeam(std::uint8_t mode) { program_video_mode(vga, *find_video_mode(mode), false); }
    ~ModeBeam() { adapter_reset(); }
};

struct BeamCase {
    std::uint64_t instruction;
    std::uint8_t status;
    std::uint64_t frame;
};

void PrintTo(const BeamCase& c, std::ostream* os) { *os << "instruction " << c.instruction; }

class Mode13hBeam : public testing::TestWithParam<BeamCase> {};

// Mode 13h: 25.175 MHz, 800 dots a line (640 shown), 449 lines (400 shown), the retrace
// on lines 412 and 413. At 1000 instructions per ms an instruction is 1.193 ticks. The
// edges: dot 640 (horizontal blanking) at 25.4 us, the same dot of line 399 at
// 12.704 ms, line 400 (vertical blanking) at 12.711 ms, line 412 (retrace) at
// 13.092 ms, line 414 at 13.156 ms, frame 1 at 14.268 ms, its retrace at 27.361 ms;
// each is reached by the first instruction whose tick passes it.
TEST_P(Mode13hBeam, RetraceAndBlankingFollowTheBeam)
{
    ModeBeam m(0x13);
    GuestClock clock;
    ASSERT_TRUE(clock.use_instruction_count(1000));
    clock.set_instructions(GetParam().instruction);
    EXPECT_EQ(m.vga.input_status(clock.now()), GetParam().status);
    EXPECT_EQ(m.vga.beam_at(clock.now()).frame, GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Table, Mode13hBeam,
                         testing::Values(BeamCase{0, 0x00, 0}, BeamCase{25, 0x00, 0}, BeamCase{26, 0x01, 0},
                                         BeamCase{12704, 0x00, 0}, BeamCase{12705, 0x01, 0},
                                         BeamCase{12712, 0x01, 0},
                                         BeamCase{13092, 0x01, 0}, BeamCase{13093, 0x09, 0},
                                         BeamCase{13156, 0x09, 0}, BeamCase{13157, 0x01, 0},
                                         BeamCase{14268, 0x01, 0}, BeamCase{14269, 0x00, 1},
                                         BeamCase{27361, 0x01, 1}, BeamCase{27362, 0x09, 1}));

struct ModeTiming {
    std::uint8_t mode;
    std::uint64_t dot_hz, dots_per_line, lines, retrace_line;
};

void PrintTo(const ModeTiming& t, std::ostream* os) { *os << "mode " << int{t.mode}; }

class BeamRetrace : public testing::TestWithParam<ModeTiming> {};

// next_retrace gives the tick the status bit rises at, strictly after the one asked
// about, with the frame it is in: 70 Hz in the 400-line modes, 60 Hz in the 480-line ones.
TEST_P(BeamRetrace, NextRetraceIsWhereTheStatusBitRises)
{
    const ModeTiming t = GetParam();
    ModeBeam m(t.mode);
    for (const std::uint64_t frame : {0ull, 1ull, 59ull, 70ull, 100000ull}) {
        const std::uint64_t first_dot = (frame * t.lines + t.retrace_line) * t.dots_per_line;
        const std::uint64_t tick = scale_up(first_dot, PIT_HZ, t.dot_hz);
        EXPECT_EQ(m.vga.input_status(tick - 1) & 0x08, 0) << frame;
        EXPECT_EQ(m.vga.input_status(tick) & 0x08, 0x08) << frame;
        const Vga::Retrace from_before = m.vga.next_retrace(tick - 1);
        EXPECT_EQ(from_before.tick, tick) << frame;
        EXPECT_EQ(from_before.frame, frame);
        EXPECT_EQ(m.vga.beam_at(tick).frame, frame);
        EXPECT_EQ(m.vga.beam_at(tick).line, t.retrace_line);
        EXPECT_EQ(m.vga.next_retrace(tick).frame, frame + 1);
    }
    const std::uint64_t frame_hz = t.dot_hz / (t.dots_per_line * t.lines);
    EXPECT_LT(m.vga.next_retrace(PIT_HZ).frame, frame_hz + 2);
    EXPECT_GE(m.vga.next_retrace(PIT_HZ).frame, frame_hz);
}

INSTANTIATE_TEST_SUITE_P(Modes, BeamRetrace,
                         testing::Values(ModeTiming{0x13, 25175000, 800, 449, 412},
                                         ModeTiming{0x12, 25175000, 800, 525, 490},
                                         ModeTiming{0x03, 28322000, 900, 449, 412}));

TEST(VgaBeam, RetraceLastsTwoLines)
{
    ModeBeam m(0x13);
    std::uint64_t ticks_in_retrace = 0;
    const std::uint64_t start = m.vga.next_retrace(0).tick;
    for (std::uint64_t tick = start - 100; tick < start + 200; ++tick)
        ticks_in_retrace += (m.vga.input_status(tick) & 0x08) ? 1 : 0;
    // Two lines of 800 dots at 25.175 MHz: 63.6 us, 75.8 ticks.
    EXPECT_GE(ticks_in_retrace, 75u);
    EXPECT_LE(ticks_in_retrace, 76u);
}

// A new dot clock starts a frame where the beam is: the frame count goes on from there.
TEST(VgaBeam, ANewDotClockStartsAFrameWhereTheBeamIs)
{
    ModeBeam m(0x13);
    const std::uint64_t at = m.vga.next_retrace(m.vga.next_retrace(0).tick).tick + 1000;  // in frame 1
    m.vga.io_write(0x3C2, static_cast<std::uint8_t>(m.vga.registers().misc_output | 0x04), at);
    EXPECT_EQ(m.vga.beam_at(at).frame, 1u);
    EXPECT_EQ(m.vga.beam_at(at).line, 0u);
    const Vga::Retrace next = m.vga.next_retrace(at);
    EXPECT_EQ(next.frame, 1u);
    EXPECT_EQ(m.vga.input_status(next.tick - 1) & 0x08, 0);
    EXPECT_EQ(m.vga.input_status(next.tick) & 0x08, 0x08);
    // 412 lines of 800 dots at 28.322 MHz from the write, the ticks rounded either way.
    const std::uint64_t lines = scale_down(412 * 800, PIT_HZ, 28322000);
    EXPECT_GE(next.tick - at, lines);
    EXPECT_LE(next.tick - at, lines + 2);
}

}  // namespace
