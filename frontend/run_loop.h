// The main loop: run steps while a run is active, console steps otherwise.
#pragma once

#include <cstdint>

#include "platform/backend.h"

// The offset at which a "run" stops; only IP is compared, not CS.
inline std::uint16_t run_target = 0;

// Never returns: the program ends through the end sequence.
[[noreturn]] void main_loop();

// "go": the keyboard handler goes in (once) and a free run begins at CS:IP.
void start_free_run();

// "run": a run to run_target begins at CS:IP, without the keyboard handler.
void start_run_to_target();

// Gives the system's keyboard handler back, and the keys to the terminal.
void remove_keyboard_handler();

// F12 and Ctrl+C: the handler out if it is in, text mode, back to the console.
void stop_run_to_console();

// The window title's state; the backend hears only of changes.
void show_host_state(HostState state);
