// Where the PC's (-x) guest time is, as the debugger shows it: the guest tick, and the
// VGA beam's frame and scanline at that tick.
#pragma once

#include <cstdint>

struct PcTimeView {
    std::uint64_t tick;       // PIT input ticks since the start
    std::uint64_t microseconds;
    std::uint64_t frame;      // VGA frames since the start
    std::uint32_t scanline;   // the displayed lines first (0-448 in the 400-line modes)
};

// Zero before the PC is set up.
PcTimeView pc_time_view();
