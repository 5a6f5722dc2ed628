// The current mode's screen as the video BIOS reaches it: character cells (text modes
// in planes 0 and 1, graphics modes drawn with the font INT 43h points at), pixels in
// each memory layout, scrolling. It writes the VGA's memory directly, as the BIOS's own
// code knows the layout, and keeps the guest's A0000 copy of the linear window in step.
#pragma once

#include <cstdint>

#include "bios/video_modes.h"

class Vga;

struct Cell {
    std::uint8_t character, attribute;
};

class VideoScreen {
public:
    VideoScreen(Vga& vga, std::uint8_t* memory, const VideoMode& mode) : vga_(vga), memory_(memory), mode_(mode) {}

    const VideoMode& mode() const { return mode_; }

    // Text: the character and its attribute (write_attribute false keeps the cell's).
    // Graphics: the glyph in colour attribute (bit 7: XOR, but in 256 colours), its
    // clear dots in colour 0.
    void put_cell(int page, int column, int row, Cell cell, bool write_attribute);
    Cell get_cell(int page, int column, int row) const;

    void put_pixel(int page, int x, int y, std::uint8_t colour);
    std::uint8_t get_pixel(int page, int x, int y) const;

    // Moves the window's rows up (or down) by lines (0: clears it), filling with blanks
    // in attribute (graphics: colour).
    void scroll(int page, int top, int left, int bottom, int right, int lines, std::uint8_t attribute, bool up);

private:
    int character_height() const;
    std::uint32_t text_offset(int page, int column, int row) const;
    void store(std::uint32_t index, std::uint8_t value);
    void draw_glyph(int page, int column, int row, std::uint8_t character, std::uint8_t colour);

    Vga& vga_;
    std::uint8_t* memory_;
    const VideoMode& mode_;
};
