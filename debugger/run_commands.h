// The console's commands that execute guest code ("t", "p", "c") or look back at it
// ("l"), and what the console shows when a run comes back to it.
#pragma once

#include <optional>
#include <string>

#include "debugger/console.h"
#include "debugger/run_request.h"

// "go", "run", "proceed" and "count" ask for a run, "q" and a "t" after the guest's end
// for the end of the session; console_step hands either on.
void request_run(const RunRequest& request);
void request_session_end(RunResult end);
std::optional<RunRequest> take_run_request();
ConsoleOutcome take_console_outcome();

// Asks the run loop for one instruction at CS:IP (after the interrupt that is due, as a
// CPU takes it), or the end of the session when the guest has asked for it; a
// watched byte it changed is reported like a watch stop.
void trace_command();
// Steps over a CALL, INT, LOOP or REP string instruction, traces any other.
void proceed_command();
// Asks "Nombre d'instructions : ", 1 to FFFFFFFF; an unreadable count is reported.
std::optional<std::uint32_t> read_instruction_count();
// Asks a number of instructions, 1 to FFFFFFFF, and runs exactly that many.
void count_command();
// On the PC, runs to the beam's next vertical retrace; then its frame and instructions.
void frame_command();
// The last 32 instructions executed, oldest first.
void last_command();
// "l N": the last N (hexadecimal, up to the trail's 20h).
void last_count_command(const std::string& count);

// The message of a stop by a breakpoint or a watch; the other stops have none of their
// own (an unknown opcode was reported when it was met). With -x "o" turns these off
// (without -x it only says what it would do).
void report_run_stop(RunResult stop);
inline bool stop_messages_shown = true;
