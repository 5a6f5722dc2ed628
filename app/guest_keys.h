// With -x the guest has a keyboard of its own: every key that is not a hotkey (nor
// Escape) reaches the PC's keyboard controller as well, so port 0x60, IRQ1 and the BIOS
// buffer see it; the hotkeys stay the debugger's.
#pragma once

#include <cstdint>

// Sends the keys on to the PC (-x) from now on.
void give_keys_to_guest();

// One set-1 byte from the host, after the interrupt-9 slot's handler saw it.
void offer_key_to_guest(std::uint8_t code);
