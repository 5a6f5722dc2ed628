// The guest's 1 MB and the primitives through which every guest access goes.
#pragma once

#include <cstdint>
#include <cstring>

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

// One attribute byte per guest byte answers, on every store, whether anything but
// memory must hear of it: decoded code, the VGA window that has a display copy, and the
// bytes the debugger watches.
namespace attribute {
constexpr std::uint8_t CODE = 1;
constexpr std::uint8_t VGA = 2;
constexpr std::uint8_t WATCH = 4;
}  // namespace attribute
inline std::uint8_t memory_attributes[GUEST_MEMORY_SIZE + 1];

// The VGA window's bytes have a display copy from the first mode 0x13 entry on.
[[maybe_unused]] inline const bool vga_window_marked = [] {
    for (std::uint32_t k = 0; k < VGA_WINDOW_SIZE; ++k)
        memory_attributes[VGA_WINDOW_BASE + k] |= attribute::VGA;
    return true;
}();

// The rare side of a store: decoded code, watched bytes, and the display copy when that
// is not all. It keeps the caller's registers, so the handlers that store need not save
// theirs.
[[gnu::cold, gnu::noinline, clang::preserve_most]] void store_byte_noticed(std::uint32_t a, std::uint8_t value,
                                                                          std::uint8_t attributes);

inline std::uint8_t read_byte(std::uint32_t linear) { return guest_memory[wrap_address(linear)]; }

// Every guest store goes through here: the byte reaches memory, then its attribute is
// tested with one load. A store into the VGA window is copied to the display here.
inline void write_byte(std::uint32_t linear, std::uint8_t value)
{
    const std::uint32_t a = wrap_address(linear);
    guest_memory[a] = value;
    if (const std::uint8_t attributes = memory_attributes[a]; attributes != 0) [[unlikely]] {
        if (attributes == attribute::VGA && display_buffer != nullptr)
            display_buffer[a - VGA_WINDOW_BASE] = value;
        else
            store_byte_noticed(a, value, attributes);
    }
}

// The second byte of a word is at the next linear address, not wrapped within the
// segment but wrapped at 1 MB.
inline std::uint16_t read_word(std::uint32_t linear)
{
    const std::uint32_t a = wrap_address(linear);
    if (a == GUEST_MEMORY_SIZE - 1) [[unlikely]]
        return static_cast<std::uint16_t>(guest_memory[a] | (guest_memory[0] << 8));
    std::uint16_t value;
    std::memcpy(&value, guest_memory + a, 2);
    return value;
}

inline void write_word(std::uint32_t linear, std::uint16_t value)
{
    const std::uint32_t a = wrap_address(linear);
    if (a == GUEST_MEMORY_SIZE - 1) [[unlikely]] {
        write_byte(a, static_cast<std::uint8_t>(value));
        write_byte(a + 1, static_cast<std::uint8_t>(value >> 8));
        return;
    }
    std::memcpy(guest_memory + a, &value, 2);
    std::uint16_t attributes;
    std::memcpy(&attributes, memory_attributes + a, 2);
    if (attributes != 0) [[unlikely]] {
        constexpr std::uint16_t both_in_window = attribute::VGA | (attribute::VGA << 8);
        if (attributes == both_in_window && display_buffer != nullptr) {
            std::memcpy(display_buffer + (a - VGA_WINDOW_BASE), &value, 2);
            return;
        }
        store_byte_noticed(a, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(attributes));
        store_byte_noticed(a + 1, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(attributes >> 8));
    }
}

// The opcode at CS:IP, read by the run loop and the console without moving IP.
inline std::uint8_t current_opcode() { return guest_memory[linear_address(cpu.CS, cpu.IP)]; }
