/*
 * Checks how a guest screen becomes text for a terminal: DAC colours widened to 8 bits, a 4:3 area
 * fitted to the terminal, colours matched to the 256-colour palette, and the escape sequences that
 * draw the cells. The drawing tests fill a screen with colour numbers, pass it with a colour table
 * to half_block_picture and count substrings of the result, so a sequence sent too often fails as
 * well as a missing one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/terminal/half_block_picture.h"
#include "host/host_colour.h"

namespace {

// Counts matches that do not overlap. part must not be empty: the search moves on by its length
// and would otherwise find the same place forever.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++found;
    return found;
}

TEST(HostColour, SixBitComponentsSpanTheFullRange)
{
    // The scale is 255/63, so 21 becomes 85 and 32 (129.5) becomes 130. Shifting left by two alone
    // would leave 63 at 252, short of full brightness.
    EXPECT_EQ(widen_component(0), 0);
    EXPECT_EQ(widen_component(63), 255);
    EXPECT_EQ(widen_component(32), 130);
    EXPECT_EQ(host_colour({63, 0, 21}), (HostColour{255, 0, 85}));
}

struct FitCase {
    TerminalSize size;
    PictureArea area;
};

class FitPictureTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, KeepsFourToThreeCentredAboveTheLastRow)
{
    const PictureArea area = fit_picture(GetParam().size);
    const PictureArea& want = GetParam().area;
    EXPECT_EQ(area.left, want.left);
    EXPECT_EQ(area.top, want.top);
    EXPECT_EQ(area.width, want.width);
    EXPECT_EQ(area.pixel_rows, want.pixel_rows);
}

// Left, top and width are in cells, pixel_rows in half cells. On 80 x 24, the 23 rows above the
// last hold 46 pixel rows, which allow 61 columns; 61 * 3/4 is 45, brought down to 44 because two
// share a cell, and (80 - 61) / 2 leaves 9 on the left.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitPictureTest,
    ::testing::Values(FitCase{{80, 24}, {9, 0, 61, 44}},     // height-bound
                      FitCase{{80, 100}, {0, 34, 80, 60}},    // width-bound
                      FitCase{{200, 61}, {20, 0, 160, 120}},  // exactly 4:3
                      FitCase{{1, 1}, {0, 0, 1, 2}}));        // degenerate

TEST(NearestPalette256, PicksCubeOrGrey)
{
    // The colour cube is 16 + 36r + 6g + b with steps 0 to 5, so full red is 196. Greys start at
    // 232 with level 8 and rise by 10: 128 is step 12, hence 244.
    EXPECT_EQ(nearest_palette_256(0, 0, 0), 16);
    EXPECT_EQ(nearest_palette_256(255, 0, 0), 196);
    EXPECT_EQ(nearest_palette_256(255, 255, 255), 231);
    EXPECT_EQ(nearest_palette_256(128, 128, 128), 244);
    EXPECT_EQ(nearest_palette_256(0, 95, 255), 16 + 6 * 1 + 5);
}

// Top half red, bottom half blue, on an 80 x 24 terminal: 22 rows of 61 half blocks, the
// colour sent only when it changes.
TEST(HalfBlockPicture, DrawsEachCellWithTwoPixelsAndSendsColoursOnChange)
{
    std::vector<std::uint8_t> pixels(SCREEN_WIDTH * SCREEN_HEIGHT, 2);
    std::fill(pixels.begin(), pixels.begin() + SCREEN_WIDTH * SCREEN_HEIGHT / 2, 1);
    std::array<DacColour, 256> colours{};
    colours[1] = {63, 0, 0};
    colours[2] = {0, 0, 63};

    const std::string picture =
        half_block_picture(pixels.data(), colours, {80, 24}, ColourDepth::true_colour);

    EXPECT_EQ(count(picture, "\u2580"), 61u * 22u);
    EXPECT_EQ(count(picture, "\x1B[1;10H"), 1u);   // first row, centred
    EXPECT_EQ(count(picture, "\x1B[22;10H"), 1u);  // last row
    // The 22 red pixel rows fill exactly 11 text rows, so no cell mixes the colours and each is
    // set once as foreground and once as background.
    EXPECT_EQ(count(picture, "\x1B[38;2;255;0;0m"), 1u);
    EXPECT_EQ(count(picture, "\x1B[48;2;255;0;0m"), 1u);
    EXPECT_EQ(count(picture, "\x1B[38;2;0;0;255m"), 1u);
    EXPECT_EQ(count(picture, "\x1B[48;2;0;0;255m"), 1u);
    EXPECT_EQ(picture.substr(picture.size() - 4), "\x1B[0m");

    const std::string in_256 =
        half_block_picture(pixels.data(), colours, {80, 24}, ColourDepth::palette_256);
    EXPECT_EQ(count(in_256, "\x1B[38;5;196m"), 1u);
    EXPECT_EQ(count(in_256, "\x1B[48;5;21m"), 1u);
}

// Sampling takes the pixel at the centre of each cell's area: a one-pixel column at x 0
// is not seen when 320 columns are shown in 80 cells, the column at x 2 is.
TEST(HalfBlockPicture, SamplesTheCentreOfEachCell)
{
    std::array<DacColour, 256> colours{};
    colours[7] = {63, 63, 63};
    std::vector<std::uint8_t> pixels(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        pixels[y * SCREEN_WIDTH] = 7;
    // Each of the 80 cells covers four screen columns; the first covers x 0 to 3 and samples x 2.
    EXPECT_EQ(count(half_block_picture(pixels.data(), colours, {80, 61},
                                       ColourDepth::true_colour),
                    "255;255;255"),
              0u);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        pixels[y * SCREEN_WIDTH + 2] = 7;
    // The rest of each row is black, so white has to be sent again at the start of every row.
    EXPECT_EQ(count(half_block_picture(pixels.data(), colours, {80, 61},
                                       ColourDepth::true_colour),
                    "255;255;255"),
              60u);  // foreground and background of the first cell of each of 30 rows
}

}  // namespace
