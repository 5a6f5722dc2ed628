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

// Removes the keyboard handler if installed, prints the report, writes "debug.txt",
// ends with exit status 0.
[[noreturn]] void shutdown();
