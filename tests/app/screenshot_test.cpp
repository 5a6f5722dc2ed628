/*
 * Checks the bitmap made from the VGA screen, byte by byte: headers, colour table, pixel order,
 * and what making it does to the DAC and to files on disk. Each test starts from a freshly reset
 * adapter, changes the global window or the DAC through its ports, then builds the file in memory
 * or writes it to a scratch folder. The window and the DAC are shared by the whole process, so the
 * fixture resets the adapter before and after each test. Expected pixel counts and default colours
 * rely on that reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/screenshot.h"
#include "cpu/engine/machine_kind.h"
#include "devices/vga/vga.h"
#include "host/file_replace.h"
#include "devices/ports.h"
#include "devices/vga_adapter.h"
#include "tests/support/fixture_files.h"

namespace {

// The 14-byte file header and the 40-byte info header come first: 14 + 40 = 54.
constexpr std::size_t COLOUR_TABLE = 54;
// The colour table has 256 entries of 4 bytes, so the pixels start at 54 + 1024 = 1078.
constexpr std::size_t PIXELS = 1078;

// The write to 3C8 selects the entry and must come first; 3C9 then takes red, green and blue in
// that order, each from 0 to 63.
void set_dac_entry(std::uint8_t entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    io_write_byte(0x3C8, entry);
    io_write_byte(0x3C9, red);
    io_write_byte(0x3C9, green);
    io_write_byte(0x3C9, blue);
}

class Screenshot : public testing::Test {
protected:
    // The subset's screen: a PC test before this one may have left its VGA behind.
    void SetUp() override
    {
        machine_kind = MachineKind::subset;
        pc_vga = nullptr;
        adapter_reset();
    }
    void TearDown() override { adapter_reset(); }
};

TEST_F(Screenshot, HeadersDescribeAn8Bit320By200BottomUpBitmap)
{
    // Numbers are little-endian: 36 FE 00 00 is 0xFE36 = 65078, the file size, which is 1078 +
    // 64000. The height C8 (200) is positive, which in a bitmap means the bottom row is stored
    // first.
    const std::vector<std::uint8_t> expected = {
        0x42, 0x4D, 0x36, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x04, 0x00, 0x00,  // file header
        0x28, 0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    };
    const std::vector<std::uint8_t> file = build_screenshot();
    ASSERT_EQ(file.size(), SCREENSHOT_FILE_SIZE);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 54), expected);
}

TEST_F(Screenshot, ScreenOfColourOneWithPureRed)
{
    std::fill(std::begin(vga_window), std::end(vga_window), std::uint8_t{1});
    set_dac_entry(1, 63, 0, 0);
    const std::vector<std::uint8_t> file = build_screenshot();
    // Entry 1 lies 4 bytes into the table. Red is the third byte of an entry, and 63 * 4 = 252.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + COLOUR_TABLE + 4, file.begin() + COLOUR_TABLE + 8),
              (std::vector<std::uint8_t>{0, 0, 252, 0}));
    EXPECT_TRUE(std::all_of(file.begin() + PIXELS, file.end(), [](std::uint8_t b) { return b == 1; }));
}

TEST_F(Screenshot, ColourTableIsTheDacTimesFourInBlueGreenRedOrder)
{
    const std::vector<std::uint8_t> palette = read_whole_file(fixture_path("vga-default-palette.bin"));
    ASSERT_EQ(palette.size(), 768u);
    const std::vector<std::uint8_t> file = build_screenshot();
    for (int entry = 0; entry < 256; ++entry) {
        // The fixture file holds 3 bytes an entry, red first, while the bitmap holds 4, blue first
        // with a zero at the end.
        const std::uint8_t* colour = file.data() + COLOUR_TABLE + 4 * entry;
        const std::vector<std::uint8_t> expected = {
            static_cast<std::uint8_t>(palette[3 * entry + 2] * 4),
            static_cast<std::uint8_t>(palette[3 * entry + 1] * 4),
            static_cast<std::uint8_t>(palette[3 * entry] * 4), 0};
        EXPECT_EQ(std::vector<std::uint8_t>(colour, colour + 4), expected) << "entry " << entry;
    }
}

// A pixel and its place in the file, 1078 + (199 - y) * 320 + x: for (0, 0) that is 1078 + 63680 =
// 64758.
struct PixelCase {
    int x, y;
    std::size_t file_offset;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PixelCase.
void PrintTo(const PixelCase& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }

class ScreenshotPixel : public Screenshot, public testing::WithParamInterface<PixelCase> {};

TEST_P(ScreenshotPixel, LandsInItsRowCountedFromTheBottom)
{
    const PixelCase& c = GetParam();
    vga_window[c.y * 320 + c.x] = 15;
    const std::vector<std::uint8_t> file = build_screenshot();
    EXPECT_EQ(file[c.file_offset], 15);
    // The other 63999 pixels are still 0 from the reset, so the pixel landed in one place only.
    EXPECT_EQ(std::count(file.begin() + PIXELS, file.end(), 0), 63999);
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenshotPixel,
                         testing::Values(PixelCase{0, 0, 64758}, PixelCase{319, 0, 64758 + 319},
                                         PixelCase{0, 199, 1078}, PixelCase{319, 199, 1078 + 319},
                                         PixelCase{5, 1, 1078 + 198 * 320 + 5}));

TEST_F(Screenshot, OnlyTheFirst64000BytesOfTheWindowAreThePicture)
{
    std::fill(std::begin(vga_window) + 64000, std::end(vga_window), std::uint8_t{9});
    const std::vector<std::uint8_t> file = build_screenshot();
    EXPECT_TRUE(std::all_of(file.begin() + PIXELS, file.end(), [](std::uint8_t b) { return b == 0; }));
}

// The screenshot reads the DAC through its ports: a program that was between the three
// writes of an entry finds the counter restarted, so its last two writes land on red and
// green instead of green and blue.
TEST_F(Screenshot, ReadingThePaletteMovesTheDacUnderAProgramWritingAnEntry)
{
    io_write_byte(0x3C8, 7);
    io_write_byte(0x3C9, 10);
    // Called only for its port reads. Entry 7 stays selected but the next write counts as red
    // again, so 20 replaces the 10 and blue keeps its 42 from the reset.
    build_screenshot();
    io_write_byte(0x3C9, 20);
    io_write_byte(0x3C9, 30);
    EXPECT_EQ(dac_colours()[7].red, 20);
    EXPECT_EQ(dac_colours()[7].green, 30);
    EXPECT_EQ(dac_colours()[7].blue, 42);
}

TEST_F(Screenshot, WriteScreenshotPutsTheBitmapInTheFile)
{
    const ScratchFolder folder;
    vga_window[0] = 3;
    write_screenshot(folder.file("intro.bmp"));
    EXPECT_EQ(read_whole_file(folder.file("intro.bmp")), build_screenshot());
    // Only the bitmap is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);

    vga_window[0] = 4;
    // The second write goes over an existing file; offset 64758 is the top left pixel, window byte
    // 0.
    write_screenshot(folder.file("intro.bmp"));
    EXPECT_EQ(read_whole_file(folder.file("intro.bmp"))[64758], 4);
}

TEST_F(Screenshot, AFileThatCannotBeWrittenLeavesTheDacAndTheEarlierFileAlone)
{
    const ScratchFolder folder;
    const std::string target = folder.file("intro.bmp");
    write_whole_file(target, {1, 2, 3});
    // A folder where the temporary file would go: it cannot be created.
    std::filesystem::create_directory(temporary_path_for(target));

    io_write_byte(0x3C8, 7);
    io_write_byte(0x3C9, 10);
    // Called between the red and green writes, where reading the palette would shift 20 and 30 to
    // red and green. Getting 10, 20, 30 shows that the failure comes before any DAC read.
    write_screenshot(target);
    io_write_byte(0x3C9, 20);
    io_write_byte(0x3C9, 30);
    EXPECT_EQ(read_whole_file(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(dac_colours()[7].red, 10);  // the entry completes: the DAC was not touched
    EXPECT_EQ(dac_colours()[7].green, 20);
    EXPECT_EQ(dac_colours()[7].blue, 30);

    write_screenshot(folder.file("missing-folder/intro.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing-folder")));
}

}  // namespace
