// What lies behind a pixel of the picture, for a click on the window at the prompt (or
// "px" / "pixel" typed there): its place, the VGA memory behind it, its colour index and
// DAC colour, and, as "qui" gives them, the last writes of its bytes and of its DAC entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/vga/vga_pixel_source.h"
#include "devices/vga_adapter.h"
#include "host/picture_point.h"

struct PixelFacts {
    PicturePoint at;
    int width, height;  // the picture's
    std::uint8_t colour;
    DacColour rgb;                   // the DAC's colour the row was drawn with
    std::optional<PixelSource> place;  // none when the registers no longer give that picture
};

// The shown picture's pixel and, from the VGA's registers as they stand (the subset
// machine's mode 13h screen without -x), what lies behind it; none outside the picture.
std::optional<PixelFacts> pixel_facts(PicturePoint at);

// "Pixel 00A0,0064 (160,100) de l'image 320 x 200 : couleur 0F, DAC 3F 3F 3F (FF FF FF)"
// and the line that says where its bytes are.
std::string pixel_text(const PixelFacts& facts);

// The linear addresses a place's bytes are written through, each with the texts' name
// for it ("A7DA0 (A000:7DA0)", "A1F40 (A000:1F40), plan 2").
struct PixelByte {
    std::uint32_t linear;
    std::string where;
};
std::vector<PixelByte> pixel_bytes(const PixelSource& place);

// The report of the pixel at that point of the picture, its bytes and DAC entry followed
// from now on (or, where the machine can be run again, from the start: it is).
void report_pixel(PicturePoint at);

// "px", "pixel": asks "Pixel (x y) : " (two hexadecimal numbers), then reports it.
void pixel_command();
