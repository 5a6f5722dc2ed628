// Raw mode for the controlling terminal during a free run: key bytes arrive one by one,
// unechoed, with Ctrl+C as a byte. The terminal is given back when the run ends, at
// exit and on a fatal signal, so a crash never leaves the user's shell raw.
#pragma once

// Saves the terminal's settings and switches it to raw input; output is left cooked.
// Returns false when standard input is not a terminal.
bool enter_raw_mode();

// Puts the saved settings back (the caller restores its screen itself); nothing when the
// terminal is not raw.
void leave_raw_mode();

// Sent by the emergency restore (exit or signal) while the terminal is raw: what puts
// the screen back (colours, cursor). Must point at text that lives for the whole program.
void set_raw_mode_screen_restore(const char* text);
