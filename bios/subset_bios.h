// The BIOS and driver calls the system makes: video (interrupt 0x10) and mouse (0x33).
#pragma once

#include <cstdint>

// Interrupt 0x10 with AX loaded; only AH = 0 (set mode 3 or 0x13) does anything.
void bios_video_call(std::uint16_t ax);

// Interrupt 0x33 with AX loaded: 0 resets (returns 0xFFFF when a mouse driver is present,
// which is when the backend has a pointer), 1 shows and 2 hides the cursor. Returns AX.
std::uint16_t mouse_driver_call(std::uint16_t ax);

// Whether a mouse driver is there: when the backend has a pointer.
bool mouse_driver_present();
