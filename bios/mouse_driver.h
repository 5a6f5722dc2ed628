// INT 33h on the PC (-x): the mouse driver's functions that intros call. A driver is
// present when the host has a pointer (the window); the guest never sees the mouse move,
// so the driver reports no buttons and no motion, and the position the program sets.
// Without a driver every call returns the registers as they were, as an IRET would.
//
//   00h/21h reset (AX = FFFFh, BX = 2 buttons)  01h/02h show/hide the cursor
//   03h position and buttons    04h set position    05h/06h press/release counts
//   07h/08h horizontal/vertical range   09h/0Ah cursor shapes   0Bh motion counters
//   0Ch event handler   0Fh mickeys per 8 pixels   1Ah/1Bh sensitivity   1Ch rate
//   1Dh/1Eh display page   1Fh disable (ES:BX the driver's vector)
// Other functions change nothing, as the drivers of the time ignored them.
#pragma once

#include <cstdint>

#include "bios/service_registers.h"

struct MouseDriver {
    std::int16_t x = 320, y = 100;
    std::int16_t min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    std::int16_t cursor_level = -1;  // shown at 0
    std::uint16_t handler_mask = 0, handler_segment = 0, handler_offset = 0;
    std::uint16_t mickeys_x = 8, mickeys_y = 16;
    std::uint16_t sensitivity[3] = {50, 50, 50};
    std::uint16_t page = 0;
};

ServiceOutcome mouse_call(MouseDriver& mouse, ServiceRegisters& regs);
