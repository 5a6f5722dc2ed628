#include "debugger/proceed.h"

namespace {

constexpr bool is_prefix(std::uint8_t b)
{
    switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: case 0x66: case 0x67: case 0xF0:
        return true;
    default:
        return false;
    }
}

constexpr bool is_string_instruction(std::uint8_t b)
{
    return (b >= 0x6C && b <= 0x6F) || (b >= 0xA4 && b <= 0xA7) || (b >= 0xAA && b <= 0xAF);
}

}  // namespace

bool steps_over(const std::uint8_t* bytes, std::size_t length)
{
    bool repeated = false;
    std::size_t k = 0;
    for (; k < length; ++k) {
        if (bytes[k] == 0xF2 || bytes[k] == 0xF3)
            repeated = true;
        else if (!is_prefix(bytes[k]))
            break;
    }
    if (k == length)
        return false;
    const std::uint8_t opcode = bytes[k];
    if (is_string_instruction(opcode))
        return repeated;
    switch (opcode) {
    case 0x9A:  // CALL far
    case 0xCC:  // INT3
    case 0xCD:  // INT n
    case 0xCE:  // INTO
    case 0xE0:  // LOOPNE
    case 0xE1:  // LOOPE
    case 0xE2:  // LOOP
    case 0xE8:  // CALL near
        return true;
    case 0xFF: {  // CALL r/m, CALL far m
        if (k + 1 >= length)
            return false;
        const unsigned reg = (bytes[k + 1] >> 3) & 7;
        return reg == 2 || reg == 3;
    }
    default:
        return false;
    }
}

ProceedGoal proceed_goal(std::uint16_t cs, std::uint16_t ip, std::uint16_t sp, std::uint8_t length)
{
    return {cs, static_cast<std::uint16_t>(ip + length), sp};
}

bool proceed_goal_reached(const ProceedGoal& goal, std::uint16_t cs, std::uint16_t ip, std::uint16_t sp)
{
    // Depth as a signed distance: a .COM program's stack starts at FFFE, and a routine
    // that pops one word more than it pushed leaves SP at 0000, shallower, not deeper.
    const auto deeper_by = static_cast<std::int16_t>(goal.sp - sp);
    return cs == goal.cs && ip == goal.ip && deeper_by <= 0;
}
