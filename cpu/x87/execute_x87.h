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

// WAIT / FWAIT. Every exception takes its masked response, so nothing is ever pending
// and WAIT does nothing.
inline void fwait(FpuState&) {}

// The state after FNINIT at power-on: every register +0.0 and empty.
FpuState fpu_power_on();
