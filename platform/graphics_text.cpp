/*
 * Draws 8 by 8 text into a one-byte-per-pixel picture, for the BIOS character calls in mode 13h.
 * Both writers take the cursor from the BIOS data area and fetch glyphs through the guest's own
 * font vector, so a guest that installs a font sees it used. Only the teletype path moves the
 * stored cursor and scrolls.
 */
#include "platform/graphics_text.h"

#include <algorithm>
#include <cstring>

#include "platform/bios_data_area.h"
#include "platform/guest_bytes.h"
#include "platform/vga_adapter.h"

namespace {

constexpr int CELL = 8;
// A vector takes four bytes, offset word first and segment word second, so this one starts at
// 0x10C.
constexpr std::uint32_t FONT_VECTOR_ADDRESS = 0x43 * 4;
constexpr std::uint32_t ROW_OF_CELLS_BYTES = SCREEN_WIDTH * CELL;

// The glyph of character in the table INT 43h points at; the address wraps at 1 MB as
// on a PC whose A20 line is off.
void fetch_glyph(const std::uint8_t* memory, std::uint8_t character, std::uint8_t (&glyph)[CELL])
{
    const std::uint32_t table = linear_address(load_word(memory, FONT_VECTOR_ADDRESS + 2),
                                               load_word(memory, FONT_VECTOR_ADDRESS));
    for (int row = 0; row < CELL; ++row)
        glyph[row] = memory[(table + character * CELL + row) % GUEST_MEMORY_BYTES];
}

void draw_character(const std::uint8_t* memory, std::uint8_t* window, int column, int row,
                    std::uint8_t character, std::uint8_t colour)
{
    std::uint8_t glyph[CELL];
    fetch_glyph(memory, character, glyph);
    draw_glyph_13h(window, column, row, glyph, colour);
}

void scroll_up_one_row(std::uint8_t* window)
{
    constexpr std::uint32_t picture = SCREEN_WIDTH * SCREEN_HEIGHT;
    // Source and destination overlap, which memmove allows and memcpy would not.
    std::memmove(window, window + ROW_OF_CELLS_BYTES, picture - ROW_OF_CELLS_BYTES);
    std::fill(window + picture - ROW_OF_CELLS_BYTES, window + picture, std::uint8_t{0});
}

}  // namespace

// Bit 7 is the leftmost pixel: a glyph byte of 0xC0 colours the first two. Clear bits write 0, so
// the old cell is erased. Nothing is clipped here; column and row must lie on the screen.
void draw_glyph_13h(std::uint8_t* window, int column, int row, const std::uint8_t* glyph, std::uint8_t colour)
{
    std::uint8_t* cell = window + row * ROW_OF_CELLS_BYTES + column * CELL;
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x)
            cell[y * SCREEN_WIDTH + x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
}

// Works on copies of the cursor, so the stored one stays put. A run wraps to the next row and ends
// below the last one without scrolling: from column 38 of 40, four characters fill 38, 39, 0 and
// 1.
void write_characters_13h(std::uint8_t* memory, std::uint8_t* window, std::uint8_t character,
                          std::uint8_t colour, std::uint16_t count)
{
    int column = memory[bda::CURSOR_POSITION];
    int row = memory[bda::CURSOR_POSITION + 1];
    for (; count > 0 && row < TEXT_ROWS_13H; --count) {
        if (column < TEXT_COLUMNS_13H)
            draw_character(memory, window, column, row, character, colour);
        if (++column >= TEXT_COLUMNS_13H) {
            column = 0;
            ++row;
        }
    }
}

void teletype_13h(std::uint8_t* memory, std::uint8_t* window, std::uint8_t character, std::uint8_t colour)
{
    // References into guest memory: each change below moves the guest's stored cursor.
    std::uint8_t& column = memory[bda::CURSOR_POSITION];
    std::uint8_t& row = memory[bda::CURSOR_POSITION + 1];
    switch (character) {
    case 0x07:
        return;
    case 0x08:
        if (column > 0)
            --column;
        return;
    case 0x0D:
        column = 0;
        return;
    case 0x0A:
        ++row;
        break;
    default:
        if (column < TEXT_COLUMNS_13H && row < TEXT_ROWS_13H)
            draw_character(memory, window, column, row, character, colour);
        if (++column >= TEXT_COLUMNS_13H) {
            column = 0;
            ++row;
        }
        break;
    }
    // Reached after a line feed or a character only; the other controls have returned.
    if (row >= TEXT_ROWS_13H) {
        scroll_up_one_row(window);
        row = TEXT_ROWS_13H - 1;
    }
}
