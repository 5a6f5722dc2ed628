// How the VGA scans its memory into the picture: the picture's size for the registers,
// the CRTC's line counter (the plane offset of each scanline's row and its row scan) and
// the attribute controller's panning. The picture and the pixel lookup both follow it.
#pragma once

#include <cstdint>

#include "devices/vga/vga_registers.h"

struct PictureGeometry {
    int width, height;
    int line_step;  // scanlines per picture row
    int per_clock;  // picture pixels per character clock
};
PictureGeometry picture_geometry(const VgaRegisters& r);

struct LineCounter {
    int row_address = 0;
    int row_scan = 0;
    int scan_repeat = 0;

    static LineCounter at_frame_start(const VgaRegisters& r) { return {r.start_address(), r.crtc[8] & 0x1F, 0}; }
    // Before scanline `line` is drawn: the split screen starts again at offset 0.
    void reach_line(const VgaRegisters& r, int line);
    // On to the next scanline: a row ends after its maximum scan line (each twice when
    // double scanned), and the next starts twice the offset register further on.
    void next_scanline(const VgaRegisters& r);
    // The plane offset of character clock c, with the CGA's row scan bits put in.
    std::uint32_t offset_of(const VgaRegisters& r, int c) const;
};

// The picture pixels the line starts late by: the pel panning in pixels of the mode.
int line_panning(const VgaRegisters& r, int line, int per_clock);
