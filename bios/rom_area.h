// The ROM area of the PC (-x) (segment F000) and the interrupt vector table that points
// into it.
//
// Every vector n starts at a stub in F000 whose first three bytes are 0F FF nn: "host
// service n", an opcode sequence that no program uses (0F FF is UD0 from the 286 on; on
// the 8086, 0F is POP CS, which real programs avoid). The CPU
// recognises it, advances IP past the three bytes, and calls the platform's service n
// with the registers; the stub's next instruction then runs as guest code. Most stubs
// are 0F FF nn CF (service, IRET). Two are longer because their BIOS handlers call the
// guest or the PIC:
//   INT 08h: 0F FF 08 (tick count), 1E 50 52 (PUSH DS, AX, DX), CD 1C (INT 1Ch, the
//            user timer hook), B0 20 E6 20 (MOV AL,20h; OUT 20h,AL: EOI), 5A 58 1F
//            (POP DX, AX, DS), CF: the service comes first, so that the FLAGS image the
//            CPU reports CF and ZF into lies at SS:SP+4 as in every other stub
//   INT 09h: 0F FF 09 (reads port 0x60 into the BIOS buffer), then 50 B0 20 E6 20 58
//            (PUSH AX; MOV AL,20h; OUT 20h,AL; POP AX: EOI), CF
// Vectors 1Fh and 43h are not code but point at the 8x8 font (upper half and whole).
#pragma once

#include <cstdint>

#include "bios/service_registers.h"

namespace rom {
constexpr std::uint16_t SEGMENT = 0xF000;
constexpr std::uint8_t SERVICE_PREFIX[2] = {0x0F, 0xFF};
constexpr std::uint16_t STUBS = 0x0000;      // vector n at STUBS + 4 * n
constexpr std::uint16_t TIMER_STUB = 0x0400;
constexpr std::uint16_t KEYBOARD_STUB = 0x0410;
constexpr std::uint16_t FONT_8X16 = 0xA000;  // 4096 bytes
constexpr std::uint16_t FONT_8X8 = 0xB000;   // 2048 bytes, all 256 characters
constexpr std::uint16_t FONT_8X8_UPPER = 0xB400;
constexpr std::uint16_t FONT_8X8_IBM = 0xFA6E;  // characters 0-127, where IBM's BIOS has them
constexpr std::uint16_t CONFIGURATION = 0xE6F5;  // INT 15h AH=C0h's table, where IBM's BIOS has it
constexpr std::uint16_t DATE = 0xFFF5;  // "MM/DD/YY"
constexpr std::uint16_t MODEL = 0xFFFE;
}  // namespace rom

// Fills 0000:0000-0000:03FF with far pointers to the stubs (and to the fonts for 1Fh
// and 43h), and writes the stubs, the fonts, the system configuration table, the BIOS
// date and the model byte (0xFC, an AT) into segment F000 of the guest's 1 MB.
void install_rom_area(std::uint8_t* memory);

// INT 10h AX = 1130h: the table that BH asks for, as ES:BP, with CX the bytes per
// character and DL the rows on screen - 1 (24 in mode 0x13). BH = 0: INT 1Fh's table,
// 1: INT 43h's, 2 and 5 (8x14, 9x14) are not provided, 3: 8x8 characters 0-127,
// 4: 8x8 characters 128-255, 6: 8x16, 7 (9x16) is the 8x16 table. The tables not
// provided are unsupported and change nothing.
ServiceOutcome font_information(const std::uint8_t* memory, ServiceRegisters& regs);
