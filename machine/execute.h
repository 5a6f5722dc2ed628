// The interpreter's single entry: one call executes the one instruction whose opcode
// the caller read at CS:IP (IP still on it).
#pragma once

#include <array>
#include <cstdint>

using InstructionHandler = void (*)();

// The opcode map: one straight-line handler per opcode value.
extern const std::array<InstructionHandler, 256> instruction_handlers;

inline void execute_instruction(std::uint8_t opcode) { instruction_handlers[opcode](); }
