// The interrupt-9 slot and port 0x60: where the host's key events reach the guest. A key
// event becomes its set-1 bytes once; each byte is delivered on port 0x60 to the handler
// in the slot and, with -x, fed to the PC's keyboard controller as well.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "devices/set_one_keys.h"

class KeyboardController;

using InterruptHandler = void (*)();

// Stand-ins for DOS interrupt 0x21 functions 0x35 (get vector) and 0x25 (set vector).
InterruptHandler get_keyboard_vector();
void set_keyboard_vector(InterruptHandler handler);

// The handler the slot starts with: the system's own, which ignores keys.
void system_keyboard_handler();

// Keys are delivered on the main thread between two guest instructions only, so nothing
// can interrupt the program between these two calls; they mark the critical sections.
void disable_interrupts();
void enable_interrupts();

// Port 0x60 as the slot leaves it: the scan code being delivered.
extern std::uint8_t keyboard_data_port;

// Calls the handler in the slot with code readable on port 0x60.
void deliver_scan_code(std::uint8_t code);

// With -x the PC's keyboard controller receives every key event's bytes too, after the
// slot's handler, except the plain keys in kept (the debugger's own keys). nullptr: none.
// give, when set, takes each of those bytes in place of the controller (an input from
// outside the guest, which the run's record keeps before feeding it).
void connect_guest_keyboard(KeyboardController* keyboard, const std::vector<std::uint8_t>& kept,
                            void (*give)(std::uint8_t) = nullptr);

// One host key event, delivered byte by byte to the slot and then to the guest keyboard.
void deliver_key_event(SetOneKey key, KeyAction action);

// The host's key events, delivered in batches (one batch per servicing of host events).
// The hotkeys see a key only while it is down between two guest instructions, and a
// whole batch is delivered between the same two instructions, so a release that follows
// its press within one batch (a terminal's key, a quick tap) is held back to the next
// batch: every press is seen.
class HostKeyEvents {
public:
    // Delivers the releases held back from the last batch; call before each batch.
    void begin_batch();
    void press(SetOneKey key);
    void release(SetOneKey key);

private:
    std::vector<SetOneKey> pressed_in_batch_;
    std::vector<SetOneKey> held_releases_;
};
