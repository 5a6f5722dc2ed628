// Little-endian words and doublewords in the guest's 1 MB, for the BIOS and DOS services
// of the PC (-x): they reach the guest's memory only through the array they are given.
#pragma once

#include <cstdint>

constexpr std::uint32_t GUEST_MEMORY_BYTES = 0x100000;

constexpr std::uint32_t linear_address(std::uint16_t segment, std::uint16_t offset)
{
    return (std::uint32_t{segment} << 4) + offset;
}

inline std::uint16_t load_word(const std::uint8_t* memory, std::uint32_t address)
{
    return static_cast<std::uint16_t>(memory[address] | memory[address + 1] << 8);
}

inline void store_word(std::uint8_t* memory, std::uint32_t address, std::uint16_t value)
{
    memory[address] = static_cast<std::uint8_t>(value);
    memory[address + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint32_t load_dword(const std::uint8_t* memory, std::uint32_t address)
{
    return load_word(memory, address) | std::uint32_t{load_word(memory, address + 2)} << 16;
}

inline void store_dword(std::uint8_t* memory, std::uint32_t address, std::uint32_t value)
{
    store_word(memory, address, static_cast<std::uint16_t>(value));
    store_word(memory, address + 2, static_cast<std::uint16_t>(value >> 16));
}

// A far pointer as the vector table and DOS keep it: offset first, then segment.
inline void store_far_pointer(std::uint8_t* memory, std::uint32_t address, std::uint16_t segment,
                              std::uint16_t offset)
{
    store_word(memory, address, offset);
    store_word(memory, address + 2, segment);
}
