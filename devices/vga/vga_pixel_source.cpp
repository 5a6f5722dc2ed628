/*
 * Answers where a picture pixel comes from by repeating the scan that drawing performs. It runs a
 * line counter from the top of the frame to the pixel's scanline, adds the panning, and splits the
 * result into a character clock and a position within it. The graphics or text mode then decides
 * which planes and bit that position means, and the plane offset is turned back into CPU
 * addresses.
 */
#include "devices/vga/vga_pixel_source.h"

#include "devices/vga/vga.h"
#include "devices/vga/vga_scan.h"

std::optional<PixelSource> vga_pixel_source(const VgaRegisters& r, int x, int y)
{
    const PictureGeometry g = picture_geometry(r);
    if (x < 0 || y < 0 || x >= g.width || y >= g.height)
        return std::nullopt;
    // The line counter as the beam moves it down to the row's first scanline.
    const int line = y * g.line_step;
    // Each line's address depends on the lines before it, so they are stepped through one by one,
    // reach_line before next_scanline as in draw_line.
    LineCounter counter = LineCounter::at_frame_start(r);
    for (int l = 0; l < line; ++l) {
        counter.reach_line(r, l);
        counter.next_scanline(r);
    }
    counter.reach_line(r, line);
    const int shifted = x + line_panning(r, line, g.per_clock);
    const int in_clock = shifted % g.per_clock;
    PixelSource place{};
    place.offset = counter.offset_of(r, shifted / g.per_clock);
    const auto reach = [&](unsigned plane) { return vga_window_address(r, plane, place.offset); };
    if (!r.graphics_mode()) {
        place.kind = PixelKind::text;
        place.planes = 0x03;
        place.addresses = {reach(0), reach(1)};
    } else if (r.colour_256()) {
        place.kind = r.chain_4() ? PixelKind::chained_256 : PixelKind::unchained_256;
        // Four pixels a clock, so the position within the clock is the plane number.
        place.planes = static_cast<std::uint8_t>(1u << in_clock);
        place.addresses[0] = reach(static_cast<unsigned>(in_clock));
    } else if (r.cga_shift()) {
        const unsigned half = static_cast<unsigned>(in_clock) / 4;
        place.kind = PixelKind::cga_2_bits;
        place.planes = static_cast<std::uint8_t>(1u << half);
        // Position 5 is the second pair of plane 1's byte: its high bit is 7 - 2 * 1 = 5.
        place.bit = static_cast<std::uint8_t>(7 - 2 * (in_clock % 4));
        place.addresses[0] = reach(half);
    } else {
        place.kind = PixelKind::planar_16;
        place.planes = r.plane_enable();
        place.bit = static_cast<std::uint8_t>(7 - in_clock);
        place.addresses[0] = reach(0);
    }
    return place;
}
