// A text mode's screen as characters, for a terminal to show as text: the grid the CRTC
// scans from its start address, each cell's character and its two colours after the
// attribute controller and the DAC, and the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "devices/vga_adapter.h"

class Vga;

struct TextCell {
    std::uint8_t character;
    DacColour foreground, background;
};

struct VgaText {
    int columns = 0, rows = 0;
    std::vector<TextCell> cells;  // row by row
    std::optional<std::pair<int, int>> cursor;  // column, row
};

// The screen when the VGA is in a text mode; nothing in a graphics mode.
std::optional<VgaText> vga_text(const Vga& vga);
