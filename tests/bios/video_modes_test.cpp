// The VGA BIOS of -x: a font loaded through INT 10h AH=11h and the cursor in the text
// picture, worked out from the font's own bytes; and a guest per BIOS mode that sets its
// mode, prints and plots, run as a user runs it (-x -b).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bios/bios_data_area.h"
#include "bios/video_bios.h"
#include "bios/video_modes.h"
#include "devices/guest_bytes.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"
#include "tests/support/session_checks.h"

namespace {

struct TextPc {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(GUEST_MEMORY_BYTES);
    Vga vga;
    TextPc() { video_bios_start(memory.data(), vga); }
    ~TextPc() { adapter_reset(); }
    ServiceOutcome call(ServiceRegisters& regs) { return video_bios_call(memory.data(), vga, regs); }
};

TEST(VideoModes, TextModeShowsALoadedFontAndTheCursor)
{
    TextPc pc;
    // Glyph 'A': rows alternating 10101010b and 01010101b, then all set in rows 12-15.
    std::uint8_t glyph[16];
    for (int row = 0; row < 16; ++row)
        glyph[row] = row >= 12 ? 0xFF : (row % 2 == 0 ? 0xAA : 0x55);
    std::copy(std::begin(glyph), std::end(glyph), pc.memory.begin() + 0x20000);
    ServiceRegisters regs;
    regs.ax = 0x1100;
    regs.bx = 0x1000;  // 16 bytes a character, block 0
    regs.cx = 1;
    regs.dx = 'A';
    regs.es = 0x2000;
    regs.bp = 0x0000;
    ASSERT_EQ(pc.call(regs), ServiceOutcome::done);
    // 'A' in yellow on blue at row 1, column 2; the cursor (lines 13-14) on it.
    regs = {};
    regs.ax = 0x0200;
    regs.dx = 0x0102;
    pc.call(regs);
    regs.ax = 0x0941;
    regs.bx = 0x001E;
    regs.cx = 1;
    pc.call(regs);
    pc.vga.redraw_now();

    const VgaFrame& frame = pc.vga.shown_frame();
    ASSERT_EQ(frame.width, 720);
    ASSERT_EQ(frame.height, 400);
    const DacColour yellow{63, 63, 21}, blue{0, 0, 42}, black{0, 0, 0};
    const auto same = [](DacColour a, DacColour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
    const int cursor_start = pc.vga.registers().cursor_start(), cursor_end = pc.vga.registers().cursor_end();
    ASSERT_LE(cursor_start, cursor_end);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 36; ++x) {
            DacColour expected = black;
            if (y >= 16 && y < 32 && x >= 18 && x < 27) {
                const int row = y - 16, dot = x - 18;
                const bool cursor = row >= cursor_start && row <= cursor_end;
                const bool on = cursor || (dot < 8 && ((glyph[row] >> (7 - dot)) & 1) != 0);
                expected = on ? yellow : blue;
            }
            ASSERT_TRUE(same(frame.colour_at(x, y), expected)) << x << "," << y << " " << int(frame.colour_at(x, y).red) << " " << int(frame.colour_at(x, y).green) << " " << int(frame.colour_at(x, y).blue);
        }
}

TEST(VideoModes, GraphicsFontsAndFontInformationFollowTheMode)
{
    TextPc pc;
    ServiceRegisters regs;
    regs.ax = 0x0012;
    pc.call(regs);
    EXPECT_EQ(pc.memory[bda::VIDEO_ROWS], 29);
    EXPECT_EQ(pc.memory[bda::CHARACTER_HEIGHT], 16);
    regs = {};
    regs.ax = 0x1130;
    regs.bx = 0x0100;
    pc.call(regs);
    EXPECT_EQ(regs.cx, 16);
    EXPECT_EQ(regs.dx & 0xFF, 29);
    regs = {};
    regs.ax = 0x1A00;
    pc.call(regs);
    EXPECT_EQ(regs.ax & 0xFF, 0x1A);
    EXPECT_EQ(regs.bx, 0x0008);
    regs = {};
    regs.ax = 0x4F00;  // VESA: absent, AX as it was
    EXPECT_EQ(pc.call(regs), ServiceOutcome::done);
    regs.ax = 0x1200;
    regs.bx = 0x0010;
    pc.call(regs);
    EXPECT_EQ(regs.bx, 0x0003);
}

struct ModeCase {
    const char* mode;
    int width, height;
};

class BiosModeGuest : public testing::TestWithParam<ModeCase> {};

// Each guest sets its mode, prints "Zembo" with the teletype, plots colour 1 at
// (10, 20) and ends with RET.
TEST_P(BiosModeGuest, EndsNormallyWithTheModeInTheDataAreaAndAPictureOfItsSize)
{
    const ModeCase& c = GetParam();
    const std::string guest = std::string("pc_mode_") + c.mode;
    ScratchFolder folder;
    copy_guest(folder, guest);
    const ProcessRun session = run_zembo(folder, {guest + ".com", "-x", "-b", "200000", "-c", "1000"}, "");
    EXPECT_EQ(session.exit_status, 0) << session.output;
    EXPECT_EQ(session.output.find("Service non fourni"), std::string::npos) << session.output;
    const std::vector<std::uint8_t> snapshot = read_whole_file(folder.path / (guest + ".zmb"));
    ASSERT_GT(snapshot.size(), 0x500u);
    EXPECT_EQ(snapshot[bda::VIDEO_MODE], std::stoi(c.mode, nullptr, 16));
    const std::vector<std::uint8_t> bmp = read_whole_file(folder.path / (guest + ".bmp"));
    ASSERT_GE(bmp.size(), 1078u);
    EXPECT_EQ(load_dword(bmp.data(), 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(load_dword(bmp.data(), 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(bmp.size(), 1078u + static_cast<std::size_t>(c.width * c.height));
    // Graphics modes: the plotted pixel differs from its neighbour (bottom-up rows).
    if (c.width < 720) {
        const std::size_t row = 1078u + static_cast<std::size_t>((c.height - 1 - 20) * c.width);
        EXPECT_NE(bmp[row + 10], bmp[row + 11]);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BiosModeGuest,
                         testing::Values(ModeCase{"00", 720, 400}, ModeCase{"01", 720, 400}, ModeCase{"02", 720, 400},
                                         ModeCase{"03", 720, 400}, ModeCase{"04", 320, 200}, ModeCase{"05", 320, 200},
                                         ModeCase{"06", 640, 200}, ModeCase{"07", 720, 350}, ModeCase{"0D", 320, 200},
                                         ModeCase{"0E", 640, 200}, ModeCase{"0F", 640, 350}, ModeCase{"10", 640, 350},
                                         ModeCase{"11", 640, 480}, ModeCase{"12", 640, 480}, ModeCase{"13", 320, 200}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string("mode_") + info.param.mode; });

}  // namespace
