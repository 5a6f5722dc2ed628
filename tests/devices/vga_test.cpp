// The VGA of -x as hardware: the graphics controller's write and read modes, the CRTC's
// scanning (start address, split screen, maximum scan line), the DAC per line, the beam.
// Expected pictures are worked out here from the data the test writes, not by the
// program's own drawing.
#include <gtest/gtest.h>

#include <vector>

#include "app/screenshot.h"
#include "bios/vga_fonts.h"
#include "bios/video_modes.h"
#include "devices/guest_clock.h"
#include "devices/vga/vga.h"
#include "devices/vga/vga_state_bytes.h"
#include "devices/vga/vga_text.h"
#include "devices/vga_adapter.h"
#include "tests/support/mode_vga.h"

namespace {

constexpr std::uint16_t SEQUENCER = 0x3C4, GRAPHICS = 0x3CE, CRTC = 0x3D4;

TEST(Vga, Mode12hWriteModesAndTheBitMask)
{
    ModeVga m(0x12);
    const auto read = [&](std::uint32_t at) { return *m.vga.bus_read(0xA0000 + at); };
    const auto write = [&](std::uint32_t at, std::uint8_t v) { ASSERT_TRUE(m.vga.bus_write(0xA0000 + at, v)); };
    // Write mode 0 with set/reset colour 4 on all planes, bit mask F0h: pixels 0-3.
    m.out_indexed(GRAPHICS, 0, 0x04);
    m.out_indexed(GRAPHICS, 1, 0x0F);
    m.out_indexed(GRAPHICS, 8, 0xF0);
    read(0);
    write(0, 0x00);
    // Write mode 1: byte 0's latches into byte 1.
    m.out_indexed(GRAPHICS, 5, 0x01);
    read(0);
    write(1, 0x00);
    // Write mode 2, bit mask 0Fh: colour 9 in pixels 20-23, the rest of byte 2 kept.
    m.out_indexed(GRAPHICS, 5, 0x02);
    m.out_indexed(GRAPHICS, 8, 0x0F);
    read(2);
    write(2, 0x09);
    // Write mode 3, set/reset 14: the data (rotated by 0) is the bit mask: 3Ch.
    m.out_indexed(GRAPHICS, 5, 0x03);
    m.out_indexed(GRAPHICS, 0, 0x0E);
    m.out_indexed(GRAPHICS, 8, 0xFF);
    read(3);
    write(3, 0x3C);
    // Write mode 0, XOR, no set/reset, data rotated right by 4: F0h XORs pixels 32-35 of
    // byte 4 with colour 15 on the planes of map mask 0101b: colour 5.
    m.out_indexed(GRAPHICS, 5, 0x00);
    m.out_indexed(GRAPHICS, 1, 0x00);
    m.out_indexed(GRAPHICS, 3, 0x18 | 4);
    m.out_indexed(SEQUENCER, 2, 0x05);
    read(4);
    write(4, 0x0F);
    m.vga.redraw_now();

    std::uint8_t expected[40] = {};
    for (int x = 0; x < 4; ++x)
        expected[x] = expected[8 + x] = 4;
    for (int x = 20; x < 24; ++x)
        expected[x] = 9;
    for (int x = 26; x < 30; ++x)
        expected[x] = 14;
    for (int x = 32; x < 36; ++x)
        expected[x] = 5;
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(m.colour_at(x, 0), m.vga.registers().attribute[expected[x]]) << "pixel " << x;

    // Read mode 1: the bits of byte 0 whose colour is 4 (planes 0-3 compared).
    m.out_indexed(GRAPHICS, 5, 0x08);
    m.out_indexed(GRAPHICS, 2, 0x04);
    m.out_indexed(GRAPHICS, 7, 0x0F);
    EXPECT_EQ(read(0), 0xF0);
    m.out_indexed(GRAPHICS, 7, 0x00);  // nothing compared: every bit matches
    EXPECT_EQ(read(0), 0xFF);
    // Read mode 0 with read map select 2: plane 2 of byte 0.
    m.out_indexed(GRAPHICS, 5, 0x00);
    m.out_indexed(GRAPHICS, 4, 0x02);
    EXPECT_EQ(read(0), 0xF0);
    EXPECT_EQ(m.vga.bus_read(0xB8000), std::nullopt) << "outside the window";
}

// Mode X: mode 13h unchained, pixel (x, row) at plane x & 3, offset row * 80 + x / 4.
void unchain(ModeVga& m)
{
    m.out_indexed(SEQUENCER, 4, 0x06);
    m.out_indexed(CRTC, 0x14, 0x00);
    m.out_indexed(CRTC, 0x17, 0xE3);
}

std::uint8_t pattern(int x, int row) { return static_cast<std::uint8_t>(x * 3 + row * 7); }

TEST(Vga, ModeXStartAddressScrollAndSplitScreen)
{
    ModeVga m(0x13);
    unchain(m);
    EXPECT_FALSE(m.vga.window().linear);
    for (int plane = 0; plane < 4; ++plane) {
        m.out_indexed(SEQUENCER, 2, static_cast<std::uint8_t>(1 << plane));
        for (int row = 0; row < 400; ++row)
            for (int x = plane; x < 320; x += 4)
                m.vga.bus_write(0xA0000 + static_cast<std::uint32_t>(row * 80 + x / 4), pattern(x, row));
    }
    // Start 10 rows down; the split at scanline 100 (frame row 50) starts again at 0.
    m.out_indexed(CRTC, 0x0C, (800 >> 8) & 0xFF);
    m.out_indexed(CRTC, 0x0D, 800 & 0xFF);
    m.out_indexed(CRTC, 0x18, 100);
    m.out_indexed(CRTC, 0x07, m.vga.registers().crtc[7] & ~0x10);
    m.out_indexed(CRTC, 0x09, m.vga.registers().crtc[9] & ~0x40);
    m.vga.redraw_now();
    ASSERT_EQ(m.vga.shown_frame().width, 320);
    ASSERT_EQ(m.vga.shown_frame().height, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(m.colour_at(x, y), pattern(x, y < 50 ? y + 10 : y - 50)) << x << "," << y;
}

TEST(Vga, MaximumScanLineThreeShowsEachRowFourTimes)
{
    ModeVga m(0x13);
    for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t x = 0; x < 320; ++x)
            m.vga.memory()[y * 320 + x] = static_cast<std::uint8_t>(y);
    m.out_indexed(CRTC, 0x09, 0x43);
    m.vga.redraw_now();
    // 400 scanlines, rows of 4: the frame keeps every second scanline.
    ASSERT_EQ(m.vga.shown_frame().height, 200);
    for (int y = 0; y < 200; ++y)
        EXPECT_EQ(m.colour_at(100, y), y / 2) << y;
}

// Mode 13h with every pixel colour 0, and DAC entry 0 set to red (l & 63) in the
// horizontal blanking of each scanline l: each frame row shows the red set on the
// scanline before its first one.
TEST(Vga, Mode13hPaletteChangedPerLineIsDrawnPerLine)
{
    ModeVga m(0x13);
    pc_vga = &m.vga;
    constexpr std::uint64_t DOT_HZ = 25175000;
    for (std::uint64_t line = 0; line < 449; ++line) {
        const std::uint64_t tick = scale_up(line * 800 + 700, PIT_HZ, DOT_HZ);
        ASSERT_EQ(m.vga.io_read(0x3DA, tick) & 0x01, 0x01) << "in blanking";
        m.out(0x3C8, 0, tick);
        m.out(0x3C9, static_cast<std::uint8_t>(line & 63), tick);
        m.out(0x3C9, 0, tick);
        m.out(0x3C9, 0, tick);
    }
    // Into the next frame: the one drawn is shown, and F2 takes it as a 24-bit bitmap.
    m.vga.advance(scale_up(449 * 800 + 10, PIT_HZ, DOT_HZ));
    EXPECT_EQ(m.vga.frames_shown(), 1u);
    const VgaFrame frame = m.vga.shown_frame();
    pc_vga = nullptr;
    for (int y = 0; y < 200; ++y) {
        const int red = y == 0 ? 0 : (2 * y - 1) & 63;
        EXPECT_EQ(frame.colour_at(0, y).red, red) << y;
    }
    EXPECT_FALSE(frame.one_table());
}

TEST(Vga, TwentyFourBitScreenshotOfAFrameWithPerLineColours)
{
    ModeVga m(0x13);
    pc_vga = &m.vga;
    m.out(0x3C8, 0, 0);
    m.out(0x3C9, 63, 0);
    m.out(0x3C9, 0, 0);
    m.out(0x3C9, 0, 0);
    // Half-way down the frame entry 0 turns blue.
    const std::uint64_t middle = scale_up(200 * 800 + 700, PIT_HZ, 25175000);
    m.vga.advance(1);
    m.out(0x3C8, 0, middle);
    m.out(0x3C9, 0, middle);
    m.out(0x3C9, 0, middle);
    m.out(0x3C9, 63, middle);
    const std::vector<std::uint8_t> file = build_screenshot();
    pc_vga = nullptr;
    ASSERT_EQ(file.size(), 54u + 320u * 3u * 200u);
    EXPECT_EQ(file[28], 24);
    const auto pixel = [&](int x, int y) { return file.data() + 54 + (199 - y) * 960 + 3 * x; };
    EXPECT_EQ(pixel(5, 1)[2], 252);  // red, rows 1-100 (scanline 0 was drawn before it)
    EXPECT_EQ(pixel(5, 100)[2], 252);
    EXPECT_EQ(pixel(5, 101)[0], 252);  // blue from scanline 202 on
    EXPECT_EQ(pixel(5, 199)[0], 252);
}

TEST(Vga, Mode13hScreenshotKeepsTheSubsetLayout)
{
    ModeVga m(0x13);
    pc_vga = &m.vga;
    m.vga.memory()[321] = 7;
    const std::vector<std::uint8_t> file = build_screenshot();
    pc_vga = nullptr;
    ASSERT_EQ(file.size(), SCREENSHOT_FILE_SIZE);
    EXPECT_EQ(file[28], 8);
    EXPECT_EQ(file[1078 + 198 * 320 + 1], 7);  // row 1, bottom-up
}

// Mode 13h's beam as closed formulas: 70 Hz, 449 lines of 800 dots (640 and 400 shown),
// the retrace on lines 412 and 413.
TEST(Vga, BeamOfMode13hMatchesItsTimingEverywhere)
{
    ModeVga m(0x13);
    const auto expected = [](std::uint64_t tick) {
        const std::uint64_t in_frame = scale_down(tick, 25175000, PIT_HZ) % (800 * 449);
        const std::uint64_t line = in_frame / 800;
        return static_cast<std::uint8_t>((line >= 400 || in_frame % 800 >= 640 ? 0x01 : 0) |
                                          (line == 412 || line == 413 ? 0x08 : 0));
    };
    for (std::uint64_t tick = 0; tick < 3 * 16700; tick += 7)
        ASSERT_EQ(m.vga.input_status(tick), expected(tick)) << tick;
}

// Mode 12h: 525 lines of 800 dots, 59.94 Hz; the retrace on lines 490 and 491.
TEST(Vga, BeamOf480LineModesRunsAt60Hz)
{
    ModeVga m(0x12);
    constexpr std::uint64_t DOT_HZ = 25175000;
    const auto status_at_line = [&](std::uint64_t frame, std::uint64_t line, std::uint64_t dot) {
        return m.vga.input_status(scale_up((frame * 525 + line) * 800 + dot, PIT_HZ, DOT_HZ));
    };
    EXPECT_EQ(status_at_line(0, 479, 10), 0x00);
    EXPECT_EQ(status_at_line(0, 479, 650), 0x01);
    EXPECT_EQ(status_at_line(0, 489, 10), 0x01);
    EXPECT_EQ(status_at_line(0, 490, 10), 0x09);
    EXPECT_EQ(status_at_line(0, 491, 700), 0x09);
    EXPECT_EQ(status_at_line(0, 492, 10), 0x01);
    EXPECT_EQ(status_at_line(59, 490, 10), 0x09);
    EXPECT_LT(scale_up(60 * 525 * 800, PIT_HZ, DOT_HZ), PIT_HZ + PIT_HZ / 1000);
    EXPECT_GT(scale_up(60 * 525 * 800, PIT_HZ, DOT_HZ), PIT_HZ);
}

TEST(Vga, OutOfRangeIndexesAndTheCrtcProtectBitAreIgnored)
{
    ModeVga m(0x03);
    const VgaRegisters before = m.vga.registers();
    m.out_indexed(SEQUENCER, 0x07, 0x55);
    m.out_indexed(GRAPHICS, 0x0F, 0x55);
    m.out_indexed(CRTC, 0x40, 0x55);
    m.out(0x3C0, 0x1F);
    m.out(0x3C0, 0x55);
    m.out_indexed(CRTC, 0x00, 0x11);  // protected in mode 3 (register 11h bit 7)
    EXPECT_EQ(m.vga.registers().crtc, before.crtc);
    EXPECT_EQ(m.vga.registers().sequencer, before.sequencer);
    EXPECT_EQ(m.vga.registers().graphics, before.graphics);
    m.out(0x3D5 - 1, 0x40);
    EXPECT_EQ(m.vga.io_read(0x3D5, 0), 0xFF);
    // Monochrome ports are not decoded in a colour mode.
    m.out_indexed(0x3B4, 0x0C, 0x12);
    EXPECT_EQ(m.vga.registers().crtc[0x0C], 0x00);
}

TEST(Vga, StateBytesRoundTripTheMachine)
{
    ModeVga m(0x12);
    m.vga.memory()[12345] = 0x5A;
    m.out_indexed(GRAPHICS, 8, 0x3C);
    // Three frames and a half on: the beam's origin and its frame's number go along.
    const std::uint64_t later = m.vga.next_retrace(m.vga.next_retrace(m.vga.next_retrace(0).tick).tick).tick + 5000;
    m.vga.advance(later);
    ASSERT_EQ(m.vga.frame_number(), 3u);
    const std::vector<std::uint8_t> bytes = vga_state_bytes(m.vga);
    ASSERT_EQ(bytes.size(), vga_state_size());
    Vga other;
    EXPECT_FALSE(load_vga_state(other, bytes.data(), bytes.size() - 1));
    EXPECT_EQ(other.memory()[12345], 0);
    ASSERT_TRUE(load_vga_state(other, bytes.data(), bytes.size()));
    EXPECT_EQ(other.beam_at(later).frame, 3u);
    EXPECT_EQ(other.beam_at(later).line, m.vga.beam_at(later).line);
    // An older state, without the frame's number: the same beam, its frames from 0.
    Vga older;
    ASSERT_TRUE(load_vga_state(older, bytes.data(), bytes.size() - 8));
    EXPECT_EQ(older.beam_at(later).frame, 0u);
    EXPECT_EQ(older.input_status(later), m.vga.input_status(later));
    EXPECT_EQ(other.memory()[12345], 0x5A);
    EXPECT_EQ(other.registers().bit_mask(), 0x3C);
    EXPECT_EQ(other.shown_frame().width, 640);
    EXPECT_EQ(other.shown_frame().height, 480);
}

// 9-dot cells: the ninth dot repeats the eighth for C0h-DFh only; blink (attribute bit
// 7) hides the glyph in the second half of each 32 frames.
TEST(Vga, NinthDotLineGraphicsAndBlink)
{
    ModeVga m(0x03);
    const std::uint8_t characters[3] = {0xC4, 'H', 'H'};
    const std::uint8_t attributes[3] = {0x07, 0x07, 0x87};
    for (int c = 0; c < 3; ++c) {
        m.vga.memory()[c * 4] = characters[c];
        m.vga.memory()[c * 4 + 1] = attributes[c];
    }
    m.out_indexed(CRTC, 0x0A, 0x20);  // no cursor
    m.vga.redraw_now();
    const std::uint8_t white = m.vga.registers().attribute[7], black = m.vga.registers().attribute[0];
    for (int row = 0; row < 16; ++row)
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t bits = FONT_8X16[static_cast<std::size_t>(characters[c] * 16 + row)];
            for (int dot = 0; dot < 9; ++dot) {
                const bool on = dot < 8 ? ((bits >> (7 - dot)) & 1) != 0 : c == 0 && (bits & 1) != 0;
                ASSERT_EQ(m.colour_at(c * 9 + dot, row), on ? white : black) << c << " " << row << " " << dot;
            }
        }
    // In frame 16 (the beam at the start of frame 17) the blinking 'H' is gone; the other
    // stays. Mode 3: 449 lines of 900 dots at 28.322 MHz.
    m.vga.advance(scale_up(17 * 449 * 900 + 10, PIT_HZ, 28322000));
    bool second_shown = false, third_shown = false;
    for (int row = 0; row < 16; ++row)
        for (int dot = 0; dot < 9; ++dot) {
            second_shown = second_shown || m.colour_at(9 + dot, row) == white;
            third_shown = third_shown || m.colour_at(18 + dot, row) == white;
        }
    EXPECT_TRUE(second_shown);
    EXPECT_FALSE(third_shown);
}

// Pel panning shifts the picture left by whole pixels: by 2 in mode 13h's half pixels,
// by 3 in mode 12h.
TEST(Vga, PelPanningShiftsThePicture)
{
    ModeVga m(0x13);
    for (std::uint32_t x = 0; x < 320; ++x)
        m.vga.memory()[x] = static_cast<std::uint8_t>(x);
    m.vga.io_read(0x3DA, 0);  // the flip-flop to the index
    m.out(0x3C0, 0x33);       // register 13h, the palette still shown
    m.out(0x3C0, 0x02);
    m.vga.redraw_now();
    for (int x = 0; x < 300; ++x)
        ASSERT_EQ(m.colour_at(x, 0), static_cast<std::uint8_t>(x + 1)) << x;

    ModeVga planar(0x12);
    planar.vga.memory()[0] = 0x01;  // plane 0: pixel 7
    planar.vga.io_read(0x3DA, 0);
    planar.out(0x3C0, 0x33);
    planar.out(0x3C0, 0x03);
    planar.vga.redraw_now();
    EXPECT_EQ(planar.colour_at(4, 0), planar.vga.registers().attribute[1]);
    EXPECT_EQ(planar.colour_at(7, 0), planar.vga.registers().attribute[0]);
}

TEST(Vga, TextModeReadsAsCharactersInTheirColours)
{
    ModeVga m(0x03);
    // Cell 81 (row 1, column 1) through the CPU's window: character, then attribute.
    m.vga.bus_write(0xB8000 + 2 * 81, 'H');
    m.vga.bus_write(0xB8000 + 2 * 81 + 1, 0x9E);  // blinking yellow on blue
    m.out_indexed(CRTC, 0x0E, 0);
    m.out_indexed(CRTC, 0x0F, 81);
    const std::optional<VgaText> text = vga_text(m.vga);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->columns, 80);
    EXPECT_EQ(text->rows, 25);
    const TextCell& cell = text->cells[81];
    EXPECT_EQ(cell.character, 'H');
    EXPECT_EQ(cell.foreground.red, 63);
    EXPECT_EQ(cell.foreground.blue, 21);
    EXPECT_EQ(cell.background.blue, 42) << "bit 7 blinks: the background is blue, not bright blue";
    EXPECT_EQ(text->cursor, std::make_pair(1, 1));
    ModeVga graphics(0x13);
    EXPECT_FALSE(vga_text(graphics.vga).has_value());
}

}  // namespace
