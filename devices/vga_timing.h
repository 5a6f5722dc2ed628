// Mode 0x13's beam in guest time as closed formulas, for timing a guest against its
// retraces (the -x VGA computes its beam from whatever the CRTC holds, vga/vga.h, and
// matches these in mode 0x13). Mode 0x13's timing: a 25.175 MHz dot clock, 800 dots per
// line (640 shown), 449 lines per frame (400 shown: 200 rows scanned twice), so 31.47 kHz
// lines and 70.09 Hz frames. Vertical retrace spans lines 412 and 413, as the CRTC of mode 0x13 sets it.
// Frame 0 starts at guest tick 0 with the first displayed line.
#pragma once

#include <cstdint>

namespace vga_timing {
constexpr std::uint64_t DOT_HZ = 25175000;
constexpr std::uint64_t DOTS_PER_LINE = 800;
constexpr std::uint64_t DISPLAY_DOTS = 640;
constexpr std::uint64_t LINES_PER_FRAME = 449;
constexpr std::uint64_t DISPLAY_LINES = 400;
constexpr std::uint64_t RETRACE_FIRST_LINE = 412;
constexpr std::uint64_t RETRACE_LINES = 2;
constexpr std::uint64_t DOTS_PER_FRAME = DOTS_PER_LINE * LINES_PER_FRAME;
}  // namespace vga_timing

// Bit 3: vertical retrace; bit 0: display disabled (the beam is in a horizontal or the
// vertical blanking interval). Bits 1, 2 and 4-7 read 0.
std::uint8_t vga_input_status(std::uint64_t tick);

// The frame the beam is in at tick; frames are counted from tick 0.
std::uint64_t vga_frame_number(std::uint64_t tick);

// The first tick of frame's vertical retrace.
std::uint64_t vga_retrace_start_tick(std::uint64_t frame);
