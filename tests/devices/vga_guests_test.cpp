// Whole guests on the -x VGA, run as a user runs them (-x -b -c): their F2 pictures
// compared byte for byte with bitmaps built here from the guests' own formulas and the
// BIOS's mode 13h palette.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/vga_adapter.h"
#include "tests/support/bmp_layout.h"
#include "tests/support/session_checks.h"

namespace {

std::vector<std::uint8_t> picture_of(const std::string& guest, const char* speed = "1000")
{
    ScratchFolder folder;
    copy_guest(folder, guest);
    const ProcessRun session = run_zembo(folder, {guest + ".com", "-x", "-b", "3000000", "-c", speed}, "");
    EXPECT_EQ(session.exit_status, 0) << session.output;
    return read_whole_file(folder.path / (guest + ".bmp"));
}

std::vector<std::uint8_t> expected_picture(const std::function<std::uint8_t(int, int)>& pixel)
{
    const std::array<DacColour, 256> palette = default_vga_palette();
    return bmp_layout::screenshot(
        [&](int i) {
            const DacColour c = palette[static_cast<std::size_t>(i)];
            return std::array<std::uint8_t, 3>{c.red, c.green, c.blue};
        },
        pixel);
}

TEST(VgaGuests, ModeXScrolledByTheStartAddressWithASplitScreen)
{
    const auto pattern = [](int x, int row) { return static_cast<std::uint8_t>(x * 3 + row * 7); };
    EXPECT_EQ(picture_of("pc_vga_modex"),
              expected_picture([&](int x, int y) { return pattern(x, y < 50 ? y + 10 : y - 50); }));
}

TEST(VgaGuests, MaximumScanLineThreeShowsEveryRowFourTimes)
{
    EXPECT_EQ(picture_of("pc_vga_scanlines"), expected_picture([](int, int y) { return static_cast<std::uint8_t>(y / 2); }));
}

// A 24-bit bottom-up bitmap of 320 x 200 pixels of colour(x, y) (6-bit red, green, blue).
std::vector<std::uint8_t> expected_true_colour(const std::function<std::array<std::uint8_t, 3>(int, int)>& colour)
{
    constexpr std::uint32_t ROW = 320 * 3, PIXELS = ROW * 200;
    std::vector<std::uint8_t> file(54 + PIXELS, 0);
    file[0] = 'B';
    file[1] = 'M';
    bmp_layout::put32(file, 2, 54 + PIXELS);
    bmp_layout::put32(file, 10, 54);
    bmp_layout::put32(file, 14, 40);
    bmp_layout::put32(file, 18, 320);
    bmp_layout::put32(file, 22, 200);
    bmp_layout::put16(file, 26, 1);
    bmp_layout::put16(file, 28, 24);
    bmp_layout::put32(file, 34, PIXELS);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const auto [red, green, blue] = colour(x, y);
            std::uint8_t* at = file.data() + 54 + (199 - y) * ROW + 3 * x;
            at[0] = static_cast<std::uint8_t>(blue * 4);
            at[1] = static_cast<std::uint8_t>(green * 4);
            at[2] = static_cast<std::uint8_t>(red * 4);
        }
    return file;
}

// Frame row y is scanline 2y, whose red the guest set in the scanline before.
TEST(VgaGuests, Mode13hPaletteChangedOnEveryScanline)
{
    EXPECT_EQ(picture_of("pc_vga_raster", "20000"), expected_true_colour([](int, int y) {
                  return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>((2 * y) & 63), 0, 0};
              }));
}

// Mode 3's colours: the EGA's 64 in DAC entries 0-63 (bits 0-2 blue, green, red at 42,
// bits 3-5 the same at 21), the power-on table above them.
std::array<std::uint8_t, 3> mode_3_dac(int i)
{
    if (i >= 64) {
        const DacColour c = default_vga_palette()[static_cast<std::size_t>(i)];
        return {c.red, c.green, c.blue};
    }
    const auto level = [&](int major, int minor) {
        return static_cast<std::uint8_t>(((i >> major) & 1) * 42 + ((i >> minor) & 1) * 21);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

// An 8-bit bitmap of width x height with mode 3's and 12h's DAC table.
std::vector<std::uint8_t> expected_ega_picture(int width, int height, const std::function<std::uint8_t(int, int)>& pixel)
{
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> file(1078 + w * h, 0);
    file[0] = 'B';
    file[1] = 'M';
    bmp_layout::put32(file, 2, static_cast<std::uint32_t>(file.size()));
    bmp_layout::put32(file, 10, 1078);
    bmp_layout::put32(file, 14, 40);
    bmp_layout::put32(file, 18, w);
    bmp_layout::put32(file, 22, h);
    bmp_layout::put16(file, 26, 1);
    bmp_layout::put16(file, 28, 8);
    bmp_layout::put32(file, 34, w * h);
    bmp_layout::put32(file, 46, 256);
    bmp_layout::put32(file, 50, 256);
    for (int i = 0; i < 256; ++i) {
        const auto [red, green, blue] = mode_3_dac(i);
        file[static_cast<std::size_t>(54 + 4 * i)] = static_cast<std::uint8_t>(blue * 4);
        file[static_cast<std::size_t>(55 + 4 * i)] = static_cast<std::uint8_t>(green * 4);
        file[static_cast<std::size_t>(56 + 4 * i)] = static_cast<std::uint8_t>(red * 4);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            file[1078 + static_cast<std::size_t>((height - 1 - y) * width + x)] = pixel(x, y);
    return file;
}

// Mode 12h's attribute palette gives colours 4, 9 and 14 DAC entries 04h, 39h, 3Eh.
TEST(VgaGuests, Mode12hWriteModesAndTheBitMask)
{
    const auto colour = [](int x, int y) -> std::uint8_t {
        if (y != 0)
            return 0;
        if (x < 4 || (x >= 8 && x < 12))
            return 0x04;
        if (x >= 20 && x < 24)
            return 0x39;
        if (x >= 26 && x < 30)
            return 0x3E;
        return 0;
    };
    EXPECT_EQ(picture_of("pc_vga_planes"), expected_ega_picture(640, 480, colour));
}

// 720 x 400: 9 x 16 cells. The cell at row 1, column 2 shows the guest's glyph in DAC
// entry 3Eh (attribute colour 14) on entry 01h, with mode 3's cursor (lines 13 and 14)
// across its nine dots; every other cell is a blank on entry 00h.
TEST(VgaGuests, TextModeWithALoadedFontAndTheCursor)
{
    const std::uint8_t glyph[16] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55,
                                    0xAA, 0x55, 0xAA, 0x55, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<std::uint8_t> expected = expected_ega_picture(720, 400, [](int, int) { return std::uint8_t{0}; });
    for (int row = 0; row < 16; ++row)
        for (int dot = 0; dot < 9; ++dot) {
            const bool cursor = row == 13 || row == 14;
            const bool on = cursor || (dot < 8 && ((glyph[row] >> (7 - dot)) & 1) != 0);
            const int x = 2 * 9 + dot, y = 16 + row;
            expected[static_cast<std::size_t>(1078 + (399 - y) * 720 + x)] = on ? 0x3E : 0x01;
        }
    EXPECT_EQ(picture_of("pc_vga_font"), expected);
}

}  // namespace
