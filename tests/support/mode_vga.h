// A VGA in one of the BIOS's modes, as the video BIOS programs it, for the VGA's tests:
// port writes at tick 0 and the colour index of a pixel of the shown frame.
#pragma once

#include <cstdint>

#include "bios/video_modes.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"

struct ModeVga {
    Vga vga;
    explicit ModeVga(std::uint8_t mode) { program_video_mode(vga, *find_video_mode(mode), false); }
    ~ModeVga() { adapter_reset(); }
    ModeVga(const ModeVga&) = delete;
    ModeVga& operator=(const ModeVga&) = delete;
    void out(std::uint16_t port, std::uint8_t value, std::uint64_t tick = 0) { vga.io_write(port, value, tick); }
    void out_indexed(std::uint16_t port, std::uint8_t index, std::uint8_t value)
    {
        out(port, index);
        out(static_cast<std::uint16_t>(port + 1), value);
    }
    std::uint8_t colour_at(int x, int y) const
    {
        const VgaFrame& f = vga.shown_frame();
        return f.pixels[static_cast<std::size_t>(y * f.width + x)];
    }
};
