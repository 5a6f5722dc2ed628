// A text mode on a terminal: characters of code page 437 as UTF-8 in their colours, the
// cursor where the VGA has it, nothing past the terminal's edge.
#include <gtest/gtest.h>

#include "host/terminal/half_block_picture.h"

namespace {

TEST(TextScreen, ShowsCodePage437CharactersInTheirColoursAndTheCursor)
{
    VgaText text;
    text.columns = 3;
    text.rows = 2;
    const DacColour grey{42, 42, 42}, blue{0, 0, 42}, yellow{63, 63, 21};
    text.cells = {{'A', grey, blue}, {0xB0, yellow, blue}, {0xC9, grey, blue},
                  {0x00, grey, blue}, {0x01, grey, blue}, {'z', grey, blue}};
    text.cursor = std::make_pair(1, 1);
    const std::string out = text_screen(text, {80, 25}, ColourDepth::true_colour);
    EXPECT_EQ(out, "\x1B[1;1H\x1B[38;2;170;170;170m\x1B[48;2;0;0;170mA"
                   "\x1B[38;2;255;255;85m\u2591\x1B[38;2;170;170;170m\u2554"
                   "\x1B[2;1H \u263Az\x1B[0m\x1B[2;2H\x1B[?25h");
    // A terminal two columns wide and two rows high shows the first row's two cells;
    // the cursor, off that, is hidden.
    const std::string cut = text_screen(text, {2, 2}, ColourDepth::true_colour);
    EXPECT_EQ(cut, "\x1B[1;1H\x1B[38;2;170;170;170m\x1B[48;2;0;0;170mA\x1B[38;2;255;255;85m\u2591\x1B[0m\x1B[?25l");
}

}  // namespace
