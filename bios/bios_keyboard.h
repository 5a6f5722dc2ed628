// The BIOS keyboard of the PC (-x): INT 9's translation of set-1 bytes into (scan,
// ASCII) words in the buffer of the BIOS data area, for the US layout, and the INT 16h
// functions that read them.
#pragma once

#include <cstdint>

#include "bios/service_registers.h"

namespace shift_flag {
constexpr std::uint8_t RIGHT_SHIFT = 0x01;
constexpr std::uint8_t LEFT_SHIFT = 0x02;
constexpr std::uint8_t CTRL = 0x04;
constexpr std::uint8_t ALT = 0x08;
constexpr std::uint8_t SCROLL_LOCK = 0x10;
constexpr std::uint8_t NUM_LOCK = 0x20;
constexpr std::uint8_t CAPS_LOCK = 0x40;
constexpr std::uint8_t INSERT = 0x80;
}  // namespace shift_flag

// The (scan << 8 | ASCII) word that make code gives under the shift flags (0x417's
// bits); extended: the byte came after 0xE0 (grey keys give ASCII 0xE0). 0 when the key
// puts nothing into the buffer (shift and lock keys, combinations without a code).
std::uint16_t translate_set1(std::uint8_t make, bool extended, std::uint8_t flags);

// INT 9's work for one byte read from port 0x60: keeps the shift state (0x417, 0x418),
// the 0xE0 prefix (0x496 bit 1), and puts the key of a make code into the buffer. Pause
// (the 0xE1 sequence) is dropped.
void bios_keyboard_byte(std::uint8_t* memory, std::uint8_t code);

// INT 16h. AH = 0/0x10: the next key into AX, removed (wait when the buffer is empty);
// AH = 1/0x11: ZF = 1 when empty, else ZF = 0 and the next key in AX, left in place;
// AH = 2: AL = the shift flags; AH = 5: puts CX into the buffer (AL = 0, or 1 when it is
// full); AH = 12h: AL the shift flags, AH the keys held. Functions 0 and 1 give ASCII 0 for the grey keys'
// 0xE0, keypad Enter and "/" their main-keyboard scan codes, and skip the keys that
// only the extended functions know (F11, F12 and the Alt/Ctrl combinations above 0x84).
ServiceOutcome bios_keyboard_call(std::uint8_t* memory, ServiceRegisters& regs);
