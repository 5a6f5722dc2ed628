// The interpreter's only stops: an opcode it does not implement, and a zero divisor.
#pragma once

#include <string>

// The message of the last stop, for a batch run's reason; empty until a run stops.
inline std::string last_stop_message;

// Back to text mode when a run is active, the message on the console, and control to
// the debugger on the run loop's next turn. Registers, flags, memory and IP are left
// as the caller leaves them.
__attribute__((preserve_most)) void stop_emulation(const char* message);

// Without -x the first unknown opcode of a session adds a line saying that -x runs the
// whole PC; this is set once it has been said.
inline bool pc_hint_given = false;

// Handler of every unimplemented opcode: IP stays on it, nothing else changes.
__attribute__((preserve_most)) void unknown_instruction();

// DIV or IDIV by zero stops the run like an unknown opcode; the caller has put IP back
// on the opcode.
__attribute__((preserve_most)) void division_by_zero();
