// The x87 unit's entry: the CPU decodes an ESC instruction (D8-DF, its ModRM and the
// effective address of a memory operand) and hands it here.
#pragma once

#include <cstdint>

#include "cpu/x87/fpu_state.h"
#include "cpu/x87/x87_memory.h"

enum class X87Result { done, invalid_encoding };

// address: the memory operand's linear address, for mod 0-2 (ignored for mod 3).
// ax: the CPU's AX, written by FNSTSW AX. instruction_address: the linear address of
// the instruction's first byte (its first prefix), kept for FNSTENV and FNSAVE.
// operand_32: the instruction has the 66 prefix. An invalid encoding changes nothing: the
// CPU stops with "Instruction INCONNUE".
X87Result execute_x87(FpuState& fpu, std::uint8_t opcode, std::uint8_t modrm, X87Memory& memory,
                      std::uint32_t address, std::uint16_t& ax, std::uint32_t instruction_address,
                      bool operand_32 = false);

struct X87Form;  // cpu/x87/opcode_map.h

// A form's place in the x87 map, and the form at a place: a decoded operation keeps the
// place, so that its form is looked up once, when its block is decoded.
std::uint8_t x87_form_number(const X87Form& form);
const X87Form& x87_form_numbered(std::uint8_t number);

// The same as execute_x87 for the form of (opcode, modrm), already looked up.
void execute_x87_form(FpuState& fpu, const X87Form& form, std::uint8_t opcode, std::uint8_t modrm,
                      X87Memory& memory, std::uint32_t address, std::uint16_t& ax,
                      std::uint32_t instruction_address, bool operand_32);

// WAIT / FWAIT. Every exception takes its masked response, so nothing is ever pending
// and WAIT does nothing.
inline void fwait(FpuState&) {}

// The state after FNINIT at power-on: every register +0.0 and empty.
FpuState fpu_power_on();
