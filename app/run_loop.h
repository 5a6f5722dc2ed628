// The runs the console asks for: run steps until the run stops, and why it stopped.
#pragma once

#include <cstdint>

#include "app/session.h"
#include "debugger/run_request.h"

// Runs the guest from CS:IP as asked and returns why the run came back: to the console,
// or the end of the session (a guest RET, Escape, the close button, the end of a batch).
// The keyboard handler is out again on return.
RunResult run_guest(Session& session, const RunRequest& request);

// F12, Ctrl+C and every other stop back to the console: the handler out if it is in,
// text mode, messages on, run_active 0.
void stop_run_to_console();
