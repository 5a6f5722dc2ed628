#include <gtest/gtest.h>

#include <optional>

#include "host/window/letterbox.h"

namespace {

struct LetterboxCase {
    int width, height;
    PictureRect picture;
};

class LetterboxTest : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxTest, GivesTheLargestCentredFourToThreeArea)
{
    EXPECT_EQ(letterbox(GetParam().width, GetParam().height), GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LetterboxTest,
    ::testing::Values(LetterboxCase{640, 480, {0, 0, 640, 480}},    // the opening size
                      LetterboxCase{900, 400, {183, 0, 533, 400}},  // bars left and right
                      LetterboxCase{500, 700, {0, 162, 500, 375}},  // bars above and below
                      LetterboxCase{1001, 750, {0, 0, 1000, 750}},  // 750.75 rows do not fit
                      LetterboxCase{1, 1, {0, 0, 1, 1}}));

}  // namespace

namespace {

struct PointCase {
    PictureRect area;
    int picture_width, picture_height;
    int x, y;
    std::optional<PicturePoint> pixel;
};

class PicturePointTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(PicturePointTest, GivesThePixelShownUnderThePoint)
{
    const PointCase& c = GetParam();
    EXPECT_EQ(picture_point(c.area, c.picture_width, c.picture_height, c.x, c.y), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PicturePointTest,
    ::testing::Values(
        // Mode 13h twice as wide and 2.4 times as tall: the corners and the middle.
        PointCase{{0, 0, 640, 480}, 320, 200, 0, 0, PicturePoint{0, 0}},
        PointCase{{0, 0, 640, 480}, 320, 200, 639, 479, PicturePoint{319, 199}},
        PointCase{{0, 0, 640, 480}, 320, 200, 321, 241, PicturePoint{160, 100}},
        // Row 1 of 200 covers window rows 2.4 to 4.8: window row 1 (its centre 1.5) shows
        // row 0, window row 2 (2.5) row 1.
        PointCase{{0, 0, 640, 480}, 320, 200, 0, 1, PicturePoint{0, 0}},
        PointCase{{0, 0, 640, 480}, 320, 200, 0, 2, PicturePoint{0, 1}},
        // Text mode's 720 x 400 in a window with bars left and right.
        PointCase{{183, 0, 533, 400}, 720, 400, 183, 0, PicturePoint{0, 0}},
        PointCase{{183, 0, 533, 400}, 720, 400, 715, 399, PicturePoint{719, 399}},
        PointCase{{183, 0, 533, 400}, 720, 400, 182, 10, std::nullopt},
        PointCase{{183, 0, 533, 400}, 720, 400, 716, 10, std::nullopt},
        PointCase{{0, 162, 500, 375}, 640, 480, 250, 161, std::nullopt},
        PointCase{{0, 162, 500, 375}, 640, 480, 250, 537, std::nullopt}));

}  // namespace
