// The benchmark report of the shutdown: instructions and frames per elapsed second.
#pragma once

#include <cstdint>
#include <string>

// The six report lines, or nothing when fewer than 1000 ms passed. The elapsed time is
// counted in whole seconds, truncated: 2.9 s counts as 2. Instructions are divided in 64
// bits; frames are multiplied by frame_skip + 1 and divided in 32 bits.
std::string benchmark_report(std::uint64_t instructions, std::uint32_t frames,
                             std::uint8_t frame_skip, std::int32_t elapsed_ms);
