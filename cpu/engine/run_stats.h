// What the run loop counts for the benchmark report and "debug.txt".
#pragma once

#include <cstdint>

// 64 bits: at this host's speed a 32-bit count wraps within seconds.
inline std::uint64_t instruction_count = 0;
// Frames drawn by the frame presenter (0 when headless).
inline std::uint32_t frame_count = 0;
// Every opcode handed to execute_instruction, by value; 64 bits for the same reason.
inline std::uint64_t opcode_counts[256];
