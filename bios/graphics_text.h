// Text in mode 0x13 as the VGA BIOS draws it (INT 10h AH = 09h, 0Ah, 0Eh): 8x8 glyphs
// on a 40 x 25 grid of cells, set dots in the colour, clear dots in colour 0. The cursor
// is page 0's in the BIOS data area (0x450 column, 0x451 row). The glyphs come from the
// table that INT 43h points at, so a program's own font is used as on a PC.
#pragma once

#include <cstdint>

constexpr int TEXT_COLUMNS_13H = 40;
constexpr int TEXT_ROWS_13H = 25;

// Draws the 8 bytes of glyph (top row first, bit 7 leftmost) into cell (column, row) of
// window, the 64 KB mode 0x13 picture.
void draw_glyph_13h(std::uint8_t* window, int column, int row, const std::uint8_t* glyph, std::uint8_t colour);

// AH = 09h and 0Ah: count copies of character from the cursor on, cell after cell (on to
// the next row after column 39, none past the last cell); the cursor does not move. In
// mode 0x13 both functions draw in colour (BL).
void write_characters_13h(std::uint8_t* memory, std::uint8_t* window, std::uint8_t character,
                          std::uint8_t colour, std::uint16_t count);

// AH = 0Eh: CR to column 0, LF one row down, BS one column back (not past column 0),
// BEL nothing; any other character is drawn and the cursor moves on, to the next row
// after column 39. Moving below row 24 scrolls the picture up one row of cells and
// clears the bottom row to colour 0.
void teletype_13h(std::uint8_t* memory, std::uint8_t* window, std::uint8_t character, std::uint8_t colour);
