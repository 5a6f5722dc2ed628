/*
 * Draws characters into the mode 0x13 picture, one byte per pixel, from glyphs held in guest
 * memory. Both writers load the cursor from the BIOS data area into a local copy and let
 * put_and_advance draw and step it. Only the teletype stores the copy back, after a scroll has
 * brought its row onto the grid.
 */
#include "bios/graphics_text.h"

#include <algorithm>
#include <cstring>

#include "bios/bios_data_area.h"
#include "devices/guest_bytes.h"
#include "devices/vga_adapter.h"

namespace {

constexpr int CELL = 8;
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

struct Cursor {
    int column, row;
};

Cursor cursor_of(const std::uint8_t* memory)
{
    return {memory[bda::CURSOR_POSITION], memory[bda::CURSOR_POSITION + 1]};
}

void set_cursor(std::uint8_t* memory, Cursor cursor)
{
    memory[bda::CURSOR_POSITION] = static_cast<std::uint8_t>(cursor.column);
    memory[bda::CURSOR_POSITION + 1] = static_cast<std::uint8_t>(cursor.row);
}

// Draws character in the cursor's cell when that is on the screen, and moves the cursor
// on: to the next row after column 39.
void put_and_advance(const std::uint8_t* memory, std::uint8_t* window, Cursor& cursor, std::uint8_t character,
                     std::uint8_t colour)
{
    // The cursor bytes lie in guest memory, so a program may have set any column or row; without
    // this test a glyph could land outside the picture.
    if (cursor.column < TEXT_COLUMNS_13H && cursor.row < TEXT_ROWS_13H) {
        std::uint8_t glyph[CELL];
        fetch_glyph(memory, character, glyph);
        draw_glyph_13h(window, cursor.column, cursor.row, glyph, colour);
    }
    // A column already past the edge wraps too: 200 draws nothing and goes on at column 0 of the
    // next row.
    if (++cursor.column >= TEXT_COLUMNS_13H) {
        cursor.column = 0;
        ++cursor.row;
    }
}

void scroll_up_one_row(std::uint8_t* window)
{
    constexpr std::uint32_t picture = SCREEN_WIDTH * SCREEN_HEIGHT;
    // Source and destination share 23 rows of cells, so this has to be memmove and not memcpy.
    std::memmove(window, window + ROW_OF_CELLS_BYTES, picture - ROW_OF_CELLS_BYTES);
    std::fill(window + picture - ROW_OF_CELLS_BYTES, window + picture, std::uint8_t{0});
}

}  // namespace

void draw_glyph_13h(std::uint8_t* window, int column, int row, const std::uint8_t* glyph, std::uint8_t colour)
{
    // Column and row are not checked here; the caller keeps them on the grid. Cell (2, 1) starts
    // at 1 * 2560 + 2 * 8 = 2576.
    std::uint8_t* cell = window + row * ROW_OF_CELLS_BYTES + column * CELL;
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x)
            cell[y * SCREEN_WIDTH + x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
}

void write_characters_13h(std::uint8_t* memory, std::uint8_t* window, std::uint8_t character,
                          std::uint8_t colour, std::uint16_t count)
{
    Cursor cell = cursor_of(memory);
    // The row test also bounds the work: a count of 65535 from the top left cell ends after 40 *
    // 25 = 1000 cells.
    for (; count > 0 && cell.row < TEXT_ROWS_13H; --count)
        put_and_advance(memory, window, cell, character, colour);
}

void teletype_13h(std::uint8_t* memory, std::uint8_t* window, std::uint8_t character, std::uint8_t colour)
{
    Cursor cursor = cursor_of(memory);
    switch (character) {
    case 0x07:
        break;
    case 0x08:
        if (cursor.column > 0)
            --cursor.column;
        break;
    case 0x0D:
        cursor.column = 0;
        break;
    case 0x0A:
        ++cursor.row;
        break;
    default:
        put_and_advance(memory, window, cursor, character, colour);
        break;
    }
    // One scroll is enough for any overshoot, since the row is then set to 24 outright, even if
    // the program had stored 200.
    if (cursor.row >= TEXT_ROWS_13H) {
        scroll_up_one_row(window);
        cursor.row = TEXT_ROWS_13H - 1;
    }
    set_cursor(memory, cursor);
}
