// The keyboard handler around a free run: put in by "go", taken out when the run comes
// back to the console or the program ends.
#pragma once

// Installs the handler unless it is in already, and gives the keys to the guest.
void install_keyboard_handler_once();

// Gives the system's keyboard handler back, and the keys to the terminal.
void remove_keyboard_handler();
