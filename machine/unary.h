// Increment, decrement, multiply, divide, unary and shift instructions.
//
// Handlers (the family's table of contents):
//   step_register<S, R>   40-4F   INC / DEC of word register R
//   step_group            FE      INC / DEC of the r/m byte (reg 0, 1; 2-7 do nothing)
//   shift_group           D0      byte register shifts by one, no flags
//   unary_group<T>        F6, F7  TEST imm, NOT, NEG, MUL, IMUL, DIV, IDIV
#pragma once

#include <cstdint>

#include "machine/flag_rules.h"
#include "machine/modrm.h"
#include "machine/unknown.h"

enum class Step { increment, decrement };

// AF as for ADD 1 / SUB 1; CF and OF keep their values (no OF here, unlike an 8086).
template <Step S, OperandWidth T>
inline T stepped(T d)
{
    const Arithmetic<T> a = S == Step::increment ? add<T>(d, 1, 0) : subtract<T>(d, 1, 0);
    set_step_flags(a);
    return a.result;
}

template <Step S, unsigned R>
void step_register()
{
    pass_instruction();
    Word& r = register_at<Word>(R);
    r = stepped<S>(r);
}

// The memory operand is read for every reg value, displacement included.
inline void step_group()
{
    const ModRM m = fetch_modrm();
    const RmOperand<Byte> operand = load_rm<Byte>(m);
    pass_instruction();
    switch (m.reg) {
    case 0: store_rm(operand, stepped<Step::increment>(operand.value)); break;
    case 1: store_rm(operand, stepped<Step::decrement>(operand.value)); break;
    default: break;
    }
}

// D0 uses reg and rm only: the operand is always byte register rm, whatever mod says,
// so no displacement is fetched and memory is never touched. No flag changes; the
// rotations do nothing and SAR shifts in a 0 like SHR.
inline void shift_group()
{
    const ModRM m = fetch_modrm();
    if (m.reg == 6)
        return;  // IP stays on the ModRM byte, which runs as the next opcode
    pass_instruction();
    Byte& r = register_at<Byte>(m.rm);
    switch (m.reg) {
    case 4: r = static_cast<Byte>(r << 1); break;
    case 5:
    case 7: r = static_cast<Byte>(r >> 1); break;
    default: break;
    }
}

// All of it is unsigned. F6 MUL/IMUL and DIV/IDIV work on all of AX with byte register
// rm as the second operand, whatever mod says. F7 MUL keeps the 32-bit product in DX:AX
// and sets CF = OF; F7 IMUL keeps only AX; F7 DIV divides DX:AX by the loaded word;
// F7 IDIV divides AX alone by word register rm.
template <OperandWidth T>
inline void multiply(const RmOperand<T>& operand, bool full_product)
{
    if constexpr (std::is_same_v<T, Byte>) {
        cpu.AX = static_cast<Word>(cpu.AX * register_at<Byte>(operand.rm));
    } else if (full_product) {
        const std::uint32_t p = std::uint32_t{cpu.AX} * operand.value;
        cpu.AX = static_cast<Word>(p);
        cpu.DX = static_cast<Word>(p >> 16);
        cpu.CF = cpu.OF = cpu.DX != 0 ? 1 : 0;
    } else {
        cpu.AX = static_cast<Word>(cpu.AX * operand.value);
    }
}

// Returns false, having changed nothing, when the divisor is 0.
template <OperandWidth T>
inline bool divide(const RmOperand<T>& operand, bool with_dx)
{
    if constexpr (std::is_same_v<T, Byte>) {
        const Byte divisor = register_at<Byte>(operand.rm);
        if (divisor == 0)
            return false;
        cpu.AX = static_cast<Word>(cpu.AX / divisor);
    } else if (with_dx) {
        if (operand.value == 0)
            return false;
        const std::uint32_t dividend = (std::uint32_t{cpu.DX} << 16) | cpu.AX;
        cpu.AX = static_cast<Word>(dividend / operand.value);  // a quotient that does not fit is cut
        cpu.DX = static_cast<Word>(dividend % operand.value);
    } else {
        const Word divisor = register_at<Word>(operand.rm);
        if (divisor == 0)
            return false;
        cpu.AX = static_cast<Word>(cpu.AX / divisor);
    }
    return true;
}

template <OperandWidth T>
void unary_group()
{
    const std::uint16_t opcode_ip = cpu.IP;
    const ModRM m = fetch_modrm();
    const RmOperand<T> operand = load_rm<T>(m);
    if (m.reg == 1)
        return;  // IP stays on the last byte consumed, which runs as the next opcode
    const T test_immediate = m.reg == 0 ? fetch_immediate<T>() : T{0};
    pass_instruction();
    switch (m.reg) {
    case 0: set_logic_flags(static_cast<T>(operand.value & test_immediate)); break;
    case 2: store_rm(operand, static_cast<T>(~operand.value)); break;
    case 3: {
        const Arithmetic<T> a = subtract<T>(0, operand.value, 0);
        set_arithmetic_flags(a);
        store_rm(operand, a.result);
        break;
    }
    case 4: multiply(operand, true); break;
    case 5: multiply(operand, false); break;
    default:
        if (!divide(operand, m.reg == 6)) {
            // Nothing visible has changed but IP: put it back on the opcode.
            cpu.IP = opcode_ip;
            division_by_zero();
        }
        break;
    }
}
