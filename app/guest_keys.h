// With -x the guest has a keyboard of its own: every key that is not a hotkey (nor
// Escape) reaches the PC's keyboard controller as well, so port 0x60, IRQ1 and the BIOS
// buffer see it; the hotkeys stay the debugger's.
#pragma once

// Connects the PC's (-x) keyboard controller to the host's keys from now on.
void give_keys_to_guest();
