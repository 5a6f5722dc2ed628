// The guest's picture drawn with text: each character cell is an upper half block whose
// foreground is one pixel and whose background is the pixel below it; and a text mode's
// screen as its own characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devices/vga/vga_frame.h"
#include "devices/vga/vga_text.h"
#include "devices/vga_adapter.h"

struct TerminalSize {
    int columns, rows;
};

enum class ColourDepth : std::uint8_t { true_colour, palette_256 };

// Where the picture goes: a 4:3 area, centred, in cells (height counts pixel rows, two
// per cell). The last text row stays free so that drawing never scrolls the terminal.
struct PictureArea {
    int left, top, width, pixel_rows;
};
PictureArea fit_picture(TerminalSize size);

// The escape sequences and characters that draw the picture (320 x 200 palette indices)
// through the colour table, scaled down by nearest-neighbour sampling.
std::string half_block_picture(const std::uint8_t* pixels,
                               const std::array<DacColour, 256>& colours, TerminalSize size,
                               ColourDepth depth);

// The same for a picture of any size, each row through its own colour table.
std::string half_block_picture(const VgaFrame& frame, TerminalSize size, ColourDepth depth);

// A text mode as text: each cell's character (code page 437 as Unicode) in its colours,
// from the top left of the terminal, cut to the terminal's size; the terminal's cursor
// where the VGA's is.
std::string text_screen(const VgaText& text, TerminalSize size, ColourDepth depth);

// The nearest entry of the 256-colour terminal palette (its 6 x 6 x 6 cube or grey ramp).
std::uint8_t nearest_palette_256(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
