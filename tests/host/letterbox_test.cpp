#include <gtest/gtest.h>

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
