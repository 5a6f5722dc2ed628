// The VGA BIOS character tables of code page 437, 8 dots wide: 8 rows (graphics-mode
// text, INT 43h) and 16 rows (the VGA's text font). The build takes them from Debian's
// console fonts (see tools/make_font_tables.cpp), so the program carries them itself.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<std::uint8_t, 256 * 8> FONT_8X8;
extern const std::array<std::uint8_t, 256 * 16> FONT_8X16;
