// The real-mode Pentium opcode maps: one row per opcode byte, the two-byte map behind 0F,
// and the groups whose operation the ModRM reg field selects.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/x86/opcode_row.h"

namespace x86 {

extern const std::array<OpcodeRow, 256> one_byte_map;
extern const std::array<OpcodeRow, 256> two_byte_map;  // indexed by the byte after 0F

// The operation of a group opcode for a ModRM reg field. An entry without operands takes
// the operands of its opcode's row (80-83, C0-D3, 0F BA); the others list their own.
const OpcodeRow& group_entry(Group group, unsigned reg);

}  // namespace x86
