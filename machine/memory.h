// The guest's 1 MB and the primitives through which every guest access goes.
#pragma once

#include <cstdint>

#include "machine/cpu_state.h"

constexpr std::uint32_t GUEST_MEMORY_SIZE = 0x100000;
constexpr std::uint32_t VGA_WINDOW_BASE = 0xA0000;
constexpr std::uint32_t VGA_WINDOW_SIZE = 0x10000;

inline std::uint8_t guest_memory[GUEST_MEMORY_SIZE];

// Receives a copy of every guest byte written to 0xA0000-0xAFFFF once the guest has
// entered mode 0x13; until then it is null and such writes reach guest memory only.
inline std::uint8_t* display_buffer = nullptr;

// Linear addresses wrap at 1 MB, as on the 8086's 20-bit address bus: nothing a guest
// does can reach outside guest_memory.
constexpr std::uint32_t wrap_address(std::uint32_t linear) { return linear & (GUEST_MEMORY_SIZE - 1); }

constexpr std::uint32_t linear_address(std::uint16_t segment, std::uint32_t offset)
{
    return wrap_address((static_cast<std::uint32_t>(segment) << 4) + offset);
}

inline std::uint8_t read_byte(std::uint32_t linear) { return guest_memory[wrap_address(linear)]; }

inline void write_byte(std::uint32_t linear, std::uint8_t value)
{
    const std::uint32_t a = wrap_address(linear);
    if (a - VGA_WINDOW_BASE < VGA_WINDOW_SIZE && display_buffer != nullptr)
        display_buffer[a - VGA_WINDOW_BASE] = value;
    guest_memory[a] = value;
}

// The second byte of a word is at the next linear address, not wrapped within the segment.
inline std::uint16_t read_word(std::uint32_t linear)
{
    return static_cast<std::uint16_t>(read_byte(linear) | (read_byte(linear + 1) << 8));
}

inline void write_word(std::uint32_t linear, std::uint16_t value)
{
    write_byte(linear, static_cast<std::uint8_t>(value));
    write_byte(linear + 1, static_cast<std::uint8_t>(value >> 8));
}

// Operand bytes: IP first moves onto the byte, so it always points at the last byte consumed.
inline std::uint8_t fetch_next_byte()
{
    ++cpu.IP;
    return guest_memory[linear_address(cpu.CS, cpu.IP)];
}

// The opcode at CS:IP, read by the run loop and the console without moving IP.
inline std::uint8_t current_opcode() { return guest_memory[linear_address(cpu.CS, cpu.IP)]; }
