// The end of the program: the end sequence and the shutdown with the benchmark report
// and the per-opcode lines of "debug.txt".
#pragma once

#include <cstdint>

inline std::uint32_t start_ms = 0;
inline std::uint32_t end_ms = 0;
// The two early exits of start-up end before start_ms is taken: no report then.
inline bool start_ms_taken = false;

// Text mode, the end clock reading, then the shutdown.
[[noreturn]] void end_sequence();

// What the program tells its caller: a session that ended the way the user meant it to
// (Escape, a guest RET, "q", end of input, the close button, the usage asked for) is a
// normal end; a guest that cannot be loaded, or the usage shown for want of any argument,
// is a failure.
enum class ExitStatus : int { normal_end = 0, failure = 1 };

// Removes the keyboard handler if installed, prints the report, writes "debug.txt",
// ends with the given exit status.
[[noreturn]] void shutdown(ExitStatus status = ExitStatus::normal_end);
