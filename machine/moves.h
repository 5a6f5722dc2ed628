// Moves, the stack, the conditional jumps and the flag instructions. None of them
// changes a flag apart from CMC, CLI, STI, CLD and STD.
//
// Handlers (the family's table of contents):
//   mov_rm_reg<T>, mov_reg_rm<T>   88-8B
//   mov_rm_sreg, mov_sreg_rm       8C, 8E
//   xchg_rm_reg                    86
//   mov_reg_imm<T, R>              B0-BF
//   push_register<R>, pop_register<R>            50-5F
//   push_segment<S>, pop_segment<S>              06 0E 16 1E, 07 17 1F
//   pusha, popa, push_immediate<I>               60, 61, 68, 6A
//   jump_if<C>                     70-7F
//   nop, ret, cmc, set_flag<F, V>  90, C3, F5, FA-FD
#pragma once

#include <cstdint>

#include "frontend/run_flags.h"
#include "machine/modrm.h"

template <OperandWidth T>
void mov_rm_reg()
{
    const ModRM m = fetch_modrm();
    const RmOperand<T> destination = load_rm<T>(m);
    pass_instruction();
    store_rm(destination, register_at<T>(m.reg));
}

template <OperandWidth T>
void mov_reg_rm()
{
    const ModRM m = fetch_modrm();
    const T value = load_rm<T>(m).value;
    pass_instruction();
    register_at<T>(m.reg) = value;
}

// reg 4-7 name the same segment registers as 0-3, as on an 8086.
inline std::uint16_t& segment_at(unsigned field) { return *segment_registers[field & 3]; }

inline void mov_rm_sreg()
{
    const ModRM m = fetch_modrm();
    const RmOperand<Word> destination = load_rm<Word>(m);
    pass_instruction();
    store_rm(destination, segment_at(m.reg));
}

// A load of CS goes on at the new CS with the advanced IP.
inline void mov_sreg_rm()
{
    const ModRM m = fetch_modrm();
    const Word value = load_rm<Word>(m).value;
    pass_instruction();
    segment_at(m.reg) = value;
}

// The r/m byte is loaded first, then the register goes to the r/m place, then the old
// r/m byte to the register.
inline void xchg_rm_reg()
{
    const ModRM m = fetch_modrm();
    const RmOperand<Byte> operand = load_rm<Byte>(m);
    pass_instruction();
    Byte& r = register_at<Byte>(m.reg);
    store_rm(operand, r);
    r = operand.value;
}

template <OperandWidth T, unsigned R>
void mov_reg_imm()
{
    const T value = fetch_immediate<T>();
    pass_instruction();
    register_at<T>(R) = value;
}

inline std::uint32_t stack_top() { return linear_address(cpu.SS, cpu.SP); }

inline void push_word(Word value)
{
    cpu.SP = static_cast<Word>(cpu.SP - 2);
    write_word(stack_top(), value);
}

// The value is taken after SP moves: PUSH SP stores the decremented SP, as an 8086 does.
template <unsigned R>
void push_register()
{
    pass_instruction();
    cpu.SP = static_cast<Word>(cpu.SP - 2);
    write_word(stack_top(), register_at<Word>(R));
}

// The word is read at the old SS:SP and stored before SP rises, so POP SS reads with the
// old SS and POP SP ends two above the popped word (an 8086 leaves SP equal to it).
inline void pop_into(Word& destination)
{
    destination = read_word(stack_top());
    cpu.SP = static_cast<Word>(cpu.SP + 2);
}

template <unsigned R>
void pop_register()
{
    pass_instruction();
    pop_into(register_at<Word>(R));
}

template <unsigned S>
void push_segment()
{
    pass_instruction();
    push_word(segment_at(S));
}

template <unsigned S>
void pop_segment()
{
    pass_instruction();
    pop_into(segment_at(S));
}

// Pushes AX, CX, DX, BX, the SP from before, BP, SI, DI: DI ends lowest.
inline void pusha()
{
    pass_instruction();
    const Word kept_sp = cpu.SP;
    for (unsigned r = 0; r < 8; ++r)
        push_word(r == reg::SP ? kept_sp : register_at<Word>(r));
}

// Pops DI, SI, BP, a word that is read and dropped instead of SP, BX, DX, CX, AX.
inline void popa()
{
    pass_instruction();
    for (unsigned r = 8; r-- > 0;) {
        Word discarded;
        pop_into(r == reg::SP ? discarded : register_at<Word>(r));
    }
}

// PUSH imm8 pushes the byte with a high byte of 0: 0x80 becomes 0x0080, not 0xFF80.
template <OperandWidth T>
void push_immediate()
{
    const T value = fetch_immediate<T>();
    pass_instruction();
    push_word(value);
}

// The sixteen conditions of 70-7F, in opcode order. A flag counts as set when non-zero.
enum class Cond { O, NO, B, NB, Z, NZ, BE, NBE, S, NS, P, NP, L, NL, LE, NLE };

template <Cond C>
inline bool condition_holds()
{
    const bool signed_less = (cpu.SF != 0) != (cpu.OF != 0);
    switch (C) {
    case Cond::O: return cpu.OF != 0;
    case Cond::NO: return cpu.OF == 0;
    case Cond::B: return cpu.CF != 0;
    case Cond::NB: return cpu.CF == 0;
    case Cond::Z: return cpu.ZF != 0;
    case Cond::NZ: return cpu.ZF == 0;
    case Cond::BE: return cpu.CF != 0 || cpu.ZF != 0;
    case Cond::NBE: return cpu.CF == 0 && cpu.ZF == 0;
    case Cond::S: return cpu.SF != 0;
    case Cond::NS: return cpu.SF == 0;
    case Cond::P: return cpu.PF != 0;
    case Cond::NP: return cpu.PF == 0;
    case Cond::L: return signed_less;
    case Cond::NL: return !signed_less;
    case Cond::LE: return cpu.ZF != 0 || signed_less;
    case Cond::NLE: return cpu.ZF == 0 && !signed_less;
    }
    return false;
}

// The target is the next instruction plus the sign-extended displacement, within CS.
template <Cond C>
void jump_if()
{
    const auto displacement = static_cast<std::int8_t>(fetch_next_byte());
    cpu.IP = static_cast<Word>(cpu.IP + 1 + (condition_holds<C>() ? displacement : 0));
}

inline void nop() { pass_instruction(); }

// Not a return: it ends the emulation. IP, SP and memory stay as they are.
inline void ret() { stop_request = 1; }

inline void cmc()
{
    pass_instruction();
    cpu.CF = cpu.CF != 0 ? 0 : 1;
}

// CLI, STI, CLD, STD.
template <std::uint8_t CpuState::*Flag, std::uint8_t Value>
void set_flag()
{
    pass_instruction();
    cpu.*Flag = Value;
}
