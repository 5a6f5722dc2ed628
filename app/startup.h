// The program from its entry to the end of the session.
#pragma once

#include "app/command_line.h"
#include "app/session.h"
#include "debugger/run_request.h"

// The guest's bytes at its load address in a cleared memory and, with -x, the PC's devices
// and services as at power-on.
void place_program(const Session& session);

// The session the command line asks for.
Session session_from(const CommandLine& line);

// Applies the options, loads the guest at 1586:0100 (with -x, 0190:0100), prints the
// report and hands over to the main loop, or runs the batch. Returns how the program
// ends: the usage text, a guest that cannot be loaded, or the end of the session.
RunResult run_program(Session& session, const CommandLine& line, int argc);
