// The runs the console asks for: run steps until the run stops, and why it stopped.
#pragma once

#include <cstdint>

#include "app/run_request.h"

// Runs the guest from CS:IP as asked and returns why the run came back to the console;
// the ends of the program (a guest RET, Escape, the close button) go to the end
// sequence from here. The keyboard handler is out again on return.
RunStop run_guest(const RunRequest& request);

// F12, Ctrl+C and every other stop back to the console: the handler out if it is in,
// text mode, messages on, run_active 0.
void stop_run_to_console();
