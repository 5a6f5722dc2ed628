// One picture as the VGA showed it: a DAC index per pixel at the mode's size, and the
// DAC colours each row was drawn with (one table unless the guest changed the DAC while
// the beam drew the frame).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "devices/vga_adapter.h"

using DacTable = std::array<DacColour, 256>;

struct VgaFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;      // width * height, top row first
    std::vector<std::uint16_t> row_table;  // per row: an index into tables
    std::vector<DacTable> tables;

    // Every row drawn with the same colours: the frame fits an 8-bit bitmap.
    bool one_table() const { return std::all_of(row_table.begin(), row_table.end(), [&](std::uint16_t t) { return t == row_table.front(); }); }
    const DacTable& table_of_row(int y) const { return tables[row_table[static_cast<std::size_t>(y)]]; }
    DacColour colour_at(int x, int y) const
    {
        return tables[row_table[static_cast<std::size_t>(y)]][pixels[static_cast<std::size_t>(y * width + x)]];
    }
};
