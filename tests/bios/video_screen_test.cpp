// Text in mode 13h through INT 10h AH=09h and 0Eh: glyphs of the font INT 43h points at
// in 8 x 8 cells, set dots in the colour and clear ones in colour 0, the teletype rules.
#include <gtest/gtest.h>

#include <vector>

#include "bios/bios_data_area.h"
#include "bios/rom_area.h"
#include "bios/video_bios.h"
#include "devices/guest_bytes.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"

namespace {

constexpr std::uint8_t BACKGROUND = 0x55;  // what lay in the window before

// Mode 13h on the -x VGA, whose first 64 KB are the mode's pixels in the CPU's order.
struct Machine {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(GUEST_MEMORY_BYTES);
    Vga vga;
    std::uint8_t* window = vga.memory().data();
    Machine()
    {
        install_rom_area(memory.data());
        bda_initialise(memory.data());
        call(0x0013, 0, 0);
        std::fill_n(window, VGA_WINDOW_BYTES, BACKGROUND);
    }
    ~Machine() { adapter_reset(); }
    void call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx)
    {
        ServiceRegisters regs;
        regs.ax = ax;
        regs.bx = bx;
        regs.cx = cx;
        ASSERT_EQ(video_bios_call(memory.data(), vga, regs), ServiceOutcome::done);
    }
    // AH = 09h: count copies of character in colour from the cursor on.
    void write_characters(std::uint8_t character, std::uint8_t colour, std::uint16_t count)
    {
        call(static_cast<std::uint16_t>(0x0900 | character), colour, count);
    }
    void teletype(std::uint8_t character, std::uint8_t colour) { call(static_cast<std::uint16_t>(0x0E00 | character), colour, 0); }
    void cursor(int column, int row)
    {
        memory[bda::CURSOR_POSITION] = static_cast<std::uint8_t>(column);
        memory[bda::CURSOR_POSITION + 1] = static_cast<std::uint8_t>(row);
    }
    int column() const { return memory[bda::CURSOR_POSITION]; }
    int row() const { return memory[bda::CURSOR_POSITION + 1]; }
    // The cell's 64 dots as rows of '#' (colour) and '.' (0); '?' for anything else.
    std::string cell(int column, int row, std::uint8_t colour) const
    {
        std::string dots;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const std::uint8_t dot = window[(row * 8 + y) * SCREEN_WIDTH + column * 8 + x];
                dots += dot == colour ? '#' : dot == 0 ? '.' : '?';
            }
            dots += '\n';
        }
        return dots;
    }
};

const std::string LETTER_A = "..##....\n"
                             ".####...\n"
                             "##..##..\n"
                             "##..##..\n"
                             "######..\n"
                             "##..##..\n"
                             "##..##..\n"
                             "........\n";
std::string uniform_cell(char dot)
{
    std::string dots;
    for (int y = 0; y < 8; ++y)
        dots += std::string(8, dot) + "\n";
    return dots;
}

TEST(GraphicsText, DrawsAGlyphOfTheRomFontInItsCell)
{
    Machine pc;
    pc.cursor(1, 2);
    pc.write_characters('A', 15, 1);
    EXPECT_EQ(pc.cell(1, 2, 15), LETTER_A);
    EXPECT_EQ(pc.window[16 * SCREEN_WIDTH + 7], BACKGROUND);  // the cell to the left is untouched
    EXPECT_EQ(pc.window[24 * SCREEN_WIDTH + 8], BACKGROUND);  // and the one below
    EXPECT_EQ(pc.column(), 1);                                // AH = 09h leaves the cursor
}

TEST(GraphicsText, RepeatsAlongTheRowAndOntoTheNext)
{
    Machine pc;
    pc.cursor(38, 0);
    pc.write_characters('A', 4, 3);
    EXPECT_EQ(pc.cell(38, 0, 4), LETTER_A);
    EXPECT_EQ(pc.cell(39, 0, 4), LETTER_A);
    EXPECT_EQ(pc.cell(0, 1, 4), LETTER_A);
    EXPECT_EQ(pc.window[8 * SCREEN_WIDTH + 8], BACKGROUND);
}

TEST(GraphicsText, UsesTheFontThatInt43hPointsAt)
{
    Machine pc;
    // A program's font at 2000:0000 whose 'A' is a solid block.
    store_far_pointer(pc.memory.data(), 0x43 * 4, 0x2000, 0x0000);
    std::fill_n(pc.memory.begin() + linear_address(0x2000, 'A' * 8), 8, 0xFF);
    pc.write_characters('A', 9, 1);
    EXPECT_EQ(pc.cell(0, 0, 9), uniform_cell('#'));
}

struct TeletypeCase {
    int column, row;
    std::uint8_t character;
    int column_after, row_after;
    bool drawn, scrolled;
};

void PrintTo(const TeletypeCase& c, std::ostream* os)
{
    *os << "char " << int{c.character} << " at " << c.column << "," << c.row;
}

class Teletype : public testing::TestWithParam<TeletypeCase> {};

TEST_P(Teletype, MovesTheCursorByTheBiosRules)
{
    const TeletypeCase& c = GetParam();
    Machine pc;
    // A mark in the top row of cells, to see whether the picture scrolled.
    std::fill_n(pc.window, SCREEN_WIDTH * 8, std::uint8_t{7});
    pc.cursor(c.column, c.row);
    pc.teletype(c.character, 15);
    EXPECT_EQ(pc.column(), c.column_after);
    EXPECT_EQ(pc.row(), c.row_after);
    const int drawn_row = c.scrolled ? c.row - 1 : c.row;
    EXPECT_EQ(pc.cell(c.column, drawn_row, 15) == LETTER_A, c.drawn);
    // A scroll moves row 1 (the background) into row 0 and clears the bottom row.
    EXPECT_EQ(pc.window[0] == BACKGROUND, c.scrolled);
    if (c.scrolled && !c.drawn) {
        EXPECT_EQ(pc.cell(0, 24, 15), uniform_cell('.'));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Teletype,
                         testing::Values(TeletypeCase{5, 3, 'A', 6, 3, true, false},
                                         TeletypeCase{39, 3, 'A', 0, 4, true, false},   // wraps at 40
                                         TeletypeCase{39, 24, 'A', 0, 24, true, true},  // and scrolls
                                         TeletypeCase{5, 3, 0x0D, 0, 3, false, false},
                                         TeletypeCase{5, 3, 0x0A, 5, 4, false, false},
                                         TeletypeCase{5, 24, 0x0A, 5, 24, false, true},
                                         TeletypeCase{5, 3, 0x08, 4, 3, false, false},
                                         TeletypeCase{0, 3, 0x08, 0, 3, false, false},  // not past column 0
                                         TeletypeCase{5, 3, 0x07, 5, 3, false, false}));

}  // namespace
