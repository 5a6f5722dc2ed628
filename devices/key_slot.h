// The interrupt-9 vector slot and the delivery of keyboard scan codes to it.
#pragma once

#include <cstdint>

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

// Calls the handler in the slot with code readable on port 0x60.
void deliver_scan_code(std::uint8_t code);

// Backends queue the set-1 bytes of host key events; service_host_events delivers them
// in order, one at a time.
void queue_scan_code(std::uint8_t code);
void deliver_queued_scan_codes();
void clear_queued_scan_codes();

// With -x every byte, once the slot's handler has seen it, is offered to the sink too
// (which hands the guest's keys to its keyboard controller); nullptr: none.
using ScanCodeSink = void (*)(std::uint8_t code);
void set_scan_code_sink(ScanCodeSink sink);

// The PC (-x) takes the queued bytes one by one into its keyboard controller instead of
// calling the slot's handler; false when none is waiting.
bool take_queued_scan_code(std::uint8_t& code);
