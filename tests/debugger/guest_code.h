// Putting instruction bytes into guest memory for the disassembler tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/engine/memory.h"

// Clears the guest's memory, then stores bytes from segment:offset on, the offset
// wrapping within the segment like the disassembler's reads.
inline void place_code(std::uint16_t segment, std::uint16_t offset, const std::vector<std::uint8_t>& bytes)
{
    std::memset(guest_memory, 0, sizeof guest_memory);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        guest_memory[linear_address(segment, static_cast<std::uint16_t>(offset + i))] = bytes[i];
}
