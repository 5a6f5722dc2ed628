/*
 * Turns register values into picture size, memory offsets and panning. A LineCounter must visit
 * scanlines in order, reach_line before any offset is taken and next_scanline after, because its
 * row state carries over from line to line.
 */
#include "devices/vga/vga_scan.h"

#include <algorithm>

PictureGeometry picture_geometry(const VgaRegisters& r)
{
    const int chars = r.displayed_chars();
    PictureGeometry g{};
    if (r.graphics_mode()) {
        g.per_clock = r.colour_256() ? 4 : 8;
        const int lines_per_row = (r.max_scan_line() + 1) * (r.double_scan() ? 2 : 1);
        // Mode 13h's two scanlines a row give a step of 2, so 400 lines make 200 rows.
        g.line_step = lines_per_row % 2 == 0 ? 2 : 1;
    } else {
        g.per_clock = (r.eight_dot_cells() ? 8 : 9) * (r.half_dot_clock() ? 2 : 1);
        g.line_step = 1;
    }
    g.width = chars * g.per_clock;
    g.height = std::max(1, std::min(r.displayed_lines(), r.vertical_total()) / g.line_step);
    return g;
}

void LineCounter::reach_line(const VgaRegisters& r, int line)
{
    // An exact match, so a caller that skips this line misses the split.
    if (line != r.line_compare())
        return;
    row_address = 0;
    row_scan = 0;
    scan_repeat = 0;
}

void LineCounter::next_scanline(const VgaRegisters& r)
{
    if (r.double_scan() && ++scan_repeat < 2)
        return;
    scan_repeat = 0;
    // Not ==, since the frame's starting row scan can already exceed the maximum.
    if (row_scan >= r.max_scan_line()) {
        row_scan = 0;
        row_address += 2 * r.row_offset();
    } else {
        ++row_scan;
    }
}

std::uint32_t LineCounter::offset_of(const VgaRegisters& r, int c) const
{
    std::uint32_t a = static_cast<std::uint32_t>(row_address + c);
    const int shift = r.byte_mode() ? 0 : r.doubleword_mode() ? 2 : 1;
    // The shift turns a CPU address bit into a plane offset bit: in word mode bit 13 becomes 12,
    // so row scan 1 adds 0x1000.
    if (r.row_scan_bit_13())
        a = (a & ~(1u << (13 - shift))) | static_cast<std::uint32_t>(row_scan & 1) << (13 - shift);
    if (r.row_scan_bit_14())
        a = (a & ~(1u << (14 - shift))) | static_cast<std::uint32_t>((row_scan >> 1) & 1) << (14 - shift);
    return a & 0xFFFF;
}

int line_panning(const VgaRegisters& r, int line, int per_clock)
{
    int pan = r.pel_panning();
    if (r.colour_256())
        pan /= 2;
    else if (!r.graphics_mode() && !r.eight_dot_cells())
        pan = pan >= 8 ? 0 : pan;  // 9-dot cells: 8 is no shift
    if (line >= r.line_compare() && r.pixel_panning_split_reset())
        pan = 0;
    // draw_line renders just one spare clock, so panning may not exceed it.
    return std::min(pan, per_clock);
}
