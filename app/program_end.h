// The end of the program, once, from main: after a session the end sequence (a batch's
// files, text mode, the end clock reading), then in every case the shutdown with the
// benchmark report and the per-opcode lines of "debug.txt".
#pragma once

#include "app/session.h"
#include "debugger/run_request.h"

// What the program tells its caller: a session that ended the way the user meant it to
// (Escape, a guest RET, "q", end of input, the close button, the usage asked for, a batch
// whose K instructions ran) is a normal end; a guest that cannot be loaded, or the usage
// shown for want of any argument, is a failure; a batch that stopped before its end (an
// unknown instruction, a missing service, an address fault, a guest stuck for ever) is a
// stopped batch.
enum class ExitStatus : int { normal_end = 0, failure = 1, batch_stopped = 2 };

// Removes the keyboard handler if installed, prints the report when the session started,
// writes "debug.txt"; returns the exit status for the way the program ended.
ExitStatus end_program(const Session& session, RunResult result);
