// The VGA BIOS's video modes 00h-07h and 0Dh-13h: for each, the registers it programs
// (the BIOS's parameter table), its memory layout, its text grid and font, and the DAC
// table it loads.
#pragma once

#include <array>
#include <cstdint>

class Vga;

enum class ModeKind : std::uint8_t { text, cga_4_colour, cga_2_colour, planar, linear_256 };
enum class ModeDac : std::uint8_t { ega_64, cga_200_lines, vga_256, mono };

struct VideoMode {
    std::uint8_t number;
    ModeKind kind;
    ModeDac dac;
    std::uint8_t columns, rows, char_height;
    std::uint16_t width, height;  // in pixels (graphics modes)
    std::uint16_t page_size;      // bytes of the CPU's window per page
    std::uint32_t window_base;    // where the CPU sees page 0
    std::uint8_t misc;
    std::array<std::uint8_t, 4> sequencer;  // registers 1-4
    std::array<std::uint8_t, 25> crtc;
    std::array<std::uint8_t, 9> graphics;
    std::array<std::uint8_t, 20> attribute;

    bool graphics_mode() const { return kind != ModeKind::text; }
};

// The mode with this number (bit 7 cleared), or null for one the BIOS does not know.
const VideoMode* find_video_mode(std::uint8_t number);

// Programs the VGA for mode: its registers, the DAC table, the text font into plane 2,
// and the memory cleared (unless keep_memory, AL bit 7).
void program_video_mode(Vga& vga, const VideoMode& mode, bool keep_memory);

// Loads count glyphs of height rows from glyphs into character map block (0-7) of plane
// 2, from character first on (AH = 11h).
void load_font(Vga& vga, const std::uint8_t* glyphs, int height, int first, int count, int block);

// The ROM's font for a cell height: 8x8, 8x14 (the 8x16 font without its top and bottom
// rows) or 8x16; 256 glyphs of height bytes.
const std::uint8_t* rom_font(int height);
