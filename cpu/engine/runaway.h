// The runaway detector (-rw, with -x): a run stops when IP leaves the guest's own bytes
// outside an interrupt handler. The guest's code is its .COM's bytes where they were
// loaded, and the INT 20h at PSP:0000 that its RET reaches; an interrupt handler is the
// ROM's services (every BIOS and DOS handler lives there) or any code while the PIC has
// an IRQ in service. Both are functions of the machine, so a run again to the same
// instruction (going back) meets the same stops.
//
// It costs nothing while off. While on, blocks end where IP leaves the guest's bytes,
// and outside them each instruction is a block that looks before it runs (the ROM's
// handlers run some times slower).
#pragma once

#include <cstdint>

// Whether the detector is on; off while the machine is run again to a past instruction.
inline bool runaway_detector_on = false;

// The guest's bytes: size of them from linear first on, and its PSP at psp_linear.
void watch_for_runaway(std::uint32_t first, std::uint32_t size, std::uint32_t psp_linear);

// Whether linear lies outside the guest's code and the ROM's services.
bool outside_guest_code(std::uint32_t linear);

// Whether the instruction at linear would be a runaway: outside the guest's code, the
// ROM and any IRQ's handler.
bool runaway_at(std::uint32_t linear);

// A run that starts outside the guest's code (the next "g" after a stop) runs its first
// instruction: the detector lets the run through there once, as a breakpoint does.
inline std::uint32_t passing_runaway = 0xFFFFFFFF;
