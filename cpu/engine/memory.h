// The guest's 1 MB and the primitives through which every guest access goes.
#pragma once

#include <cstdint>
#include <cstring>

#include "cpu/engine/cpu_state.h"

constexpr std::uint32_t GUEST_MEMORY_SIZE = 0x100000;
constexpr std::uint32_t VGA_WINDOW_BASE = 0xA0000;
constexpr std::uint32_t VGA_WINDOW_SIZE = 0x10000;

inline std::uint8_t guest_memory[GUEST_MEMORY_SIZE];

// Receives a copy of every guest byte written to 0xA0000-0xAFFFF once the guest has
// entered mode 0x13; until then it is null and such writes reach guest memory only. It is
// set through set_display_buffer.
inline std::uint8_t* display_buffer = nullptr;

// Linear addresses wrap at 1 MB, as on the 8086's 20-bit address bus: nothing a guest
// does can reach outside guest_memory.
constexpr std::uint32_t wrap_address(std::uint32_t linear) { return linear & (GUEST_MEMORY_SIZE - 1); }

constexpr std::uint32_t linear_address(std::uint16_t segment, std::uint32_t offset)
{
    return wrap_address((static_cast<std::uint32_t>(segment) << 4) + offset);
}

// One attribute byte per guest byte answers, on every store, whether anything but
// memory must hear of it: decoded code, the VGA window that has a display copy, the
// bytes the debugger watches or follows, and the guest's bytes not yet written when a byte
// map is kept; and, on a -x load, whether it must be heard (the planar VGA window, the
// bytes whose reads the debugger watches, the guest's bytes not yet read when a byte map
// is kept). The byte after the last one marks the 1 MB wrap, so that a word store's one
// load of two attributes also catches a word that wraps; the three after it stay clear
// for a doubleword load's four.
namespace attribute {
constexpr std::uint8_t CODE = 1;
constexpr std::uint8_t VGA = 2;
constexpr std::uint8_t WATCH = 4;
constexpr std::uint8_t WRAP = 8;
constexpr std::uint8_t PLANAR = 16;  // the -x VGA's window through its graphics controller
constexpr std::uint8_t USE_MAP = 32;
constexpr std::uint8_t FOLLOW = 64;  // a byte whose writers the debugger lists
constexpr std::uint8_t LOAD = 128;   // a byte whose loads the debugger or the byte map hears of
}  // namespace attribute
inline std::uint8_t memory_attributes[GUEST_MEMORY_SIZE + 4];

// Whether any byte carries attribute::LOAD.
inline bool load_attributes_marked = false;

[[maybe_unused]] inline const bool memory_wrap_marked = [] {
    memory_attributes[GUEST_MEMORY_SIZE] = attribute::WRAP;
    return true;
}();

// The display copy starts (from the first mode 0x13 entry on) or stops. The window's
// bytes are marked while there is one, so that a store into them needs no second test.
inline void set_display_buffer(std::uint8_t* buffer)
{
    display_buffer = buffer;
    for (std::uint32_t k = 0; k < VGA_WINDOW_SIZE; ++k) {
        std::uint8_t& attributes = memory_attributes[VGA_WINDOW_BASE + k];
        attributes = buffer != nullptr ? (attributes | attribute::VGA) : (attributes & ~attribute::VGA);
    }
}

// A store that something besides memory must hear of, handed to store_noticed.
struct NoticedStore {
    std::uint32_t address;  // wrapped
    std::uint16_t value;
    std::uint8_t bytes;  // 1 or 2
};
inline NoticedStore noticed_store{};

// The rare side of a store: it stores the bytes of noticed_store (the second one wrapped
// at 1 MB), then tells decoded code, watched bytes and the display copy. It takes nothing
// in registers and keeps all of the caller's, so that the handlers that store need no
// stack frame of their own.
[[gnu::cold, gnu::noinline]] __attribute__((preserve_most)) void store_noticed();

inline std::uint8_t read_byte(std::uint32_t linear) { return guest_memory[wrap_address(linear)]; }

// Every guest store goes through here: one load of the attributes decides. A store into
// the VGA window alone is copied to the display here, as intros do that all the time.
inline void write_byte(std::uint32_t linear, std::uint8_t value)
{
    const std::uint32_t a = wrap_address(linear);
    guest_memory[a] = value;
    if (const std::uint8_t attributes = memory_attributes[a]; attributes != 0) [[unlikely]] {
        if (attributes == attribute::VGA) {
            display_buffer[a - VGA_WINDOW_BASE] = value;
        } else {
            noticed_store = {a, value, 1};
            store_noticed();
        }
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
    std::uint16_t attributes;
    std::memcpy(&attributes, memory_attributes + a, 2);
    if (attributes == 0) [[likely]] {
        std::memcpy(guest_memory + a, &value, 2);
        return;
    }
    constexpr std::uint16_t both_in_window = attribute::VGA | (attribute::VGA << 8);
    if (attributes == both_in_window) {
        std::memcpy(guest_memory + a, &value, 2);
        std::memcpy(display_buffer + (a - VGA_WINDOW_BASE), &value, 2);
        return;
    }
    noticed_store = {a, value, 2};
    store_noticed();
}

// The opcode at CS:IP, read by the run loop and the console without moving IP.
inline std::uint8_t current_opcode() { return guest_memory[linear_address(cpu.CS, cpu.IP)]; }
