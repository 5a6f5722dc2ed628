// What lies behind one pixel of the VGA's picture, from the registers as they stand: the
// plane offset and planes the beam takes it from (the CRTC's start address, offset,
// maximum scan line, double scan, line compare, panning) and the CPU addresses that reach
// those bytes through the window (chain-4, odd/even, the map).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "devices/vga/vga_registers.h"

enum class PixelKind : std::uint8_t {
    chained_256,    // mode 13h: one byte, chain-4
    unchained_256,  // mode X: one byte of one plane
    planar_16,      // one bit of each enabled plane
    cga_2_bits,     // two bits of plane 0 or 1's byte (the CGA modes' shift)
    text            // the character cell: its character (plane 0) and attribute (plane 1)
};

struct PixelSource {
    PixelKind kind;
    std::uint32_t offset;  // in the planes
    std::uint8_t planes;   // the planes whose bytes make the pixel, a mask
    std::uint8_t bit;      // planar_16: the bit in each byte; cga_2_bits: the pair's high bit
    // The linear addresses through which the CPU writes those bytes (for text the
    // character's, then the attribute's); none where the window does not reach them.
    std::array<std::optional<std::uint32_t>, 2> addresses;
};

// Pixel (x, y) of the picture the registers give (picture_geometry's size); none outside it.
std::optional<PixelSource> vga_pixel_source(const VgaRegisters& r, int x, int y);
