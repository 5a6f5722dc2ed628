// One line of the VGA's picture from the registers and memory as they stand: the CRTC's
// line counter (start address, offset, maximum scan line, double scan, line compare, the
// CGA row scan substitution), the sequencer's character maps, the graphics controller's
// shift modes and the attribute controller's palette, panning and blink.
//
// The frame is kept at the mode's size: one pixel per dot in text modes (9 or 8 dots a
// cell, each dot twice with the halved dot clock: 720 x 400 for the 80- and 40-column
// modes), one per pixel in graphics modes, where rows that are scanned an even number of
// times (mode 13h, 0Dh, the CGA modes) are kept once for every two scanlines.
#include <algorithm>
#include <vector>

#include "devices/vga/vga.h"
#include "devices/vga/vga_scan.h"
#include "devices/vga_adapter.h"

namespace {

std::uint8_t attribute_colour(const VgaRegisters& r, unsigned value) { return r.attribute_colour(value); }

constexpr std::uint32_t CHARACTER_MAPS[8] = {0x0000, 0x4000, 0x8000, 0xC000, 0x2000, 0x6000, 0xA000, 0xE000};

struct LineSource {
    const VgaRegisters& r;
    const std::uint8_t* memory;
    const LineCounter& counter;
    std::uint64_t frame;

    std::uint32_t offset_of(int c) const { return counter.offset_of(r, c); }
    const std::uint8_t* cell(int c) const { return memory + offset_of(c) * 4; }
};

// Graphics: 4 pixels a character clock in 256 colours, else 8.
void graphics_pixels(const LineSource& s, int clocks, std::uint8_t* out)
{
    const VgaRegisters& r = s.r;
    for (int c = 0; c < clocks; ++c) {
        const std::uint8_t* cell = s.cell(c);
        if (r.colour_256()) {
            std::copy_n(cell, 4, out);
            out += 4;
        } else if (r.cga_shift()) {
            // The even byte's four 2-bit pixels, then the odd byte's (planes 0 and 1).
            for (int half = 0; half < 2; ++half)
                for (int k = 0; k < 4; ++k)
                    *out++ = attribute_colour(r, (cell[half] >> (6 - 2 * k)) & 3u);
        } else {
            for (int bit = 7; bit >= 0; --bit) {
                unsigned v = 0;
                for (unsigned p = 0; p < 4; ++p)
                    v |= ((cell[p] >> bit) & 1u) << p;
                *out++ = attribute_colour(r, v);
            }
        }
    }
}

void text_pixels(const LineSource& s, int clocks, std::uint8_t* out)
{
    const VgaRegisters& r = s.r;
    const int dots = r.eight_dot_cells() ? 8 : 9;
    const int widen = r.half_dot_clock() ? 2 : 1;
    const std::uint8_t maps = r.sequencer[3];
    const std::uint32_t map_b = CHARACTER_MAPS[(maps & 0x03) | (maps & 0x10) >> 2];
    const std::uint32_t map_a = CHARACTER_MAPS[(maps & 0x0C) >> 2 | (maps & 0x20) >> 3];
    const bool cursor_phase = (s.frame & 8) == 0;
    const bool blink_phase = (s.frame & 16) == 0;
    const bool cursor_row = !r.cursor_off() && s.counter.row_scan >= r.cursor_start() && s.counter.row_scan <= r.cursor_end();
    for (int c = 0; c < clocks; ++c) {
        const std::uint32_t offset = s.offset_of(c);
        const std::uint8_t character = s.memory[offset * 4];
        const std::uint8_t attribute = s.memory[offset * 4 + 1];
        const std::uint32_t map = (attribute & 0x08) != 0 ? map_a : map_b;
        unsigned glyph = s.memory[((map + character * 32u + static_cast<unsigned>(s.counter.row_scan)) & 0xFFFF) * 4 + 2];
        unsigned foreground = attribute & 0x0Fu;
        unsigned background = attribute >> 4;
        if (r.blink_enabled()) {
            background &= 7;
            if ((attribute & 0x80) != 0 && !blink_phase)
                glyph = 0;
        }
        if (r.mono_emulation() && (attribute & 0x77) == 0x01 && s.counter.row_scan == r.underline_row())
            glyph = 0xFF;
        // The cursor covers the whole cell, ninth dot included.
        const bool cursor = cursor_row && cursor_phase && static_cast<int>(offset) == (r.cursor_address() & 0xFFFF);
        if (cursor)
            glyph = 0xFF;
        // The ninth dot repeats the eighth for the line-drawing characters C0h-DFh.
        const bool ninth = cursor || (r.line_graphics() && character >= 0xC0 && character <= 0xDF && (glyph & 1) != 0);
        const std::uint8_t fg = attribute_colour(r, foreground);
        const std::uint8_t bg = attribute_colour(r, background);
        for (int d = 0; d < dots; ++d) {
            const bool on = d < 8 ? ((glyph >> (7 - d)) & 1) != 0 : ninth;
            for (int w = 0; w < widen; ++w)
                *out++ = on ? fg : bg;
        }
    }
}

}  // namespace

void Vga::begin_frame()
{
    const PictureGeometry g = picture_geometry(regs_);
    next_line_ = 0;
    counter_ = LineCounter::at_frame_start(regs_);
    drawing_.width = g.width;
    drawing_.height = g.height;
    drawing_.pixels.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height), 0);
    drawing_.row_table.assign(static_cast<std::size_t>(g.height), 0);
    drawing_.tables.assign(1, dac_colours());
    table_generation_ = dac_generation();
    table_blank_ = false;
}

void Vga::draw_line(int line)
{
    const PictureGeometry g = picture_geometry(regs_);
    counter_.reach_line(regs_, line);
    const int row = line / g.line_step;
    if (line % g.line_step == 0 && g.width == drawing_.width && row < drawing_.height) {
        // A blanked line shows black: a table of its own.
        const bool blank = regs_.screen_off() || !regs_.palette_shown();
        if (table_generation_ != dac_generation() || blank != table_blank_) {
            drawing_.tables.push_back(blank ? DacTable{} : dac_colours());
            table_generation_ = dac_generation();
            table_blank_ = blank;
        }
        drawing_.row_table[static_cast<std::size_t>(row)] = static_cast<std::uint16_t>(drawing_.tables.size() - 1);
        std::uint8_t* out = drawing_.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width);
        if (!blank) {
            const LineSource source{regs_, memory_.data(), counter_, frame_number_};
            const int clocks = regs_.displayed_chars() + 1;
            const int per_clock = g.per_clock;
            const int pan = line_panning(regs_, line, per_clock);
            line_buffer_.resize(static_cast<std::size_t>(clocks * per_clock));
            if (regs_.graphics_mode())
                graphics_pixels(source, clocks, line_buffer_.data());
            else
                text_pixels(source, clocks, line_buffer_.data());
            std::copy_n(line_buffer_.begin() + pan, g.width, out);
        }
    }
    counter_.next_scanline(regs_);
}
