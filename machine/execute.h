// The interpreter's single entry: one call executes the one instruction whose opcode
// the caller read at CS:IP (IP still on it).
#pragma once

#include <cstdint>

using InstructionHandler = void (*)();

// The opcode map: one straight-line handler per opcode value.
extern const InstructionHandler instruction_handlers[256];

inline void execute_instruction(std::uint8_t opcode) { instruction_handlers[opcode](); }
