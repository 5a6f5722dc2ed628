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

}  // namespace
