// Moves, the stack, the conditional jumps and the flag instructions. None of them
// changes a flag apart from CMC, CLI, STI, CLD and STD.
//
// Decoders (the family's table of contents):
//   decode_mov_rm_reg<T>, decode_mov_reg_rm<T>   88-8B
//   decode_mov_rm_sreg, decode_mov_sreg_rm       8C, 8E
//   decode_xchg_rm_reg                           86
//   decode_mov_reg_imm<T, R>                     B0-BF
//   decode_push_register<R>, decode_pop_register<R>    50-5F
//   decode_push_segment<S>, decode_pop_segment<S>      06 0E 16 1E, 07 17 1F
//   decode_pusha, decode_popa, decode_push_immediate<T> 60, 61, 68, 6A
//   decode_jump_if<C>                            70-7F
//   decode_nop, decode_ret, decode_cmc, decode_set_flag<F, V>   90, C3, F5, FA-FD
#pragma once

#include <cstdint>

#include "cpu/engine/run_flags.h"
#include "cpu/engine/decoding.h"
#include "cpu/engine/flag_liveness.h"
#include "cpu/subset/flag_rules.h"

template <class Destination, class Source>
struct Move {
    static constexpr FlagRole flag_role = Destination::in_memory || form_may_stop<Destination>() ||
                                                  form_may_stop<Source>()
                                              ? FlagRole::barrier
                                              : FlagRole::transparent;
    static void execute(const Op& op, Live& s)
    {
        const auto at = Destination::locate(op, s);
        Destination::write(at, op, s, source_value<Source>(op, s));
    }
};

template <OperandWidth T>
BlockEnd decode_mov_rm_reg(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<T>(c, m, op);
    decode_reg(m, op);
    op.fn = with_rm<T>(rm, [&]<class Rm>() {
        return with_register<T, Field::reg>(m.reg, []<class R>() { return handler_for<Move<Rm, R>>(); });
    });
    return BlockEnd::no;
}

template <OperandWidth T>
BlockEnd decode_mov_reg_rm(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<T>(c, m, op);
    decode_reg(m, op);
    op.fn = with_rm<T>(rm, [&]<class Rm>() {
        return with_register<T, Field::reg>(m.reg, []<class R>() { return handler_for<Move<R, Rm>>(); });
    });
    return BlockEnd::no;
}

// reg 4-7 name the same segment registers as 0-3, as on an 8086.
inline std::uint16_t segment_at(unsigned field) { return *segment_registers[field & 3]; }

inline void set_segment_at(unsigned field, Word value)
{
    *segment_registers[field & 3] = value;
    segment_base[field & 3] = std::uint32_t{value} << 4;
}

// A segment register as an operand form; op.imm holds its number.
struct SegmentOperand {
    using Value = Word;
    struct Location {};
    static constexpr bool in_memory = false;
    static Location locate(const Op&, const Live&) { return {}; }
    static Word read(Location, const Op& op, const Live&) { return segment_at(op.imm); }
    static void write(Location, const Op& op, Live&, Word v) { set_segment_at(op.imm, v); }
};

inline BlockEnd decode_mov_rm_sreg(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<Word>(c, m, op);
    op.imm = m.reg & 3;
    op.fn = with_rm<Word>(rm, []<class Rm>() { return handler_of<Move<Rm, SegmentOperand>>; });
    return BlockEnd::no;
}

// A load of CS goes on at the new CS with the advanced IP: the engine leaves to find it.
template <class Source>
struct LoadCodeSegment {
    static Flow execute(const Op& op, Live& s)
    {
        set_segment_at(sreg::CS, source_value<Source>(op, s));
        return Flow::leave_after;
    }
};

inline BlockEnd decode_mov_sreg_rm(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<Word>(c, m, op);
    op.imm = m.reg & 3;
    if (op.imm == sreg::CS) {
        op.fn = with_rm<Word>(rm, []<class Rm>() { return handler_of<LoadCodeSegment<Rm>>; });
        return BlockEnd::yes;
    }
    op.fn = with_rm<Word>(rm, []<class Rm>() { return handler_of<Move<SegmentOperand, Rm>>; });
    return BlockEnd::no;
}

// The r/m byte is loaded first, then the register goes to the r/m place, then the old
// r/m byte to the register.
template <class Rm, class R>
struct Exchange {
    static void execute(const Op& op, Live& s)
    {
        const auto at = Rm::locate(op, s);
        const Byte old = Rm::read(at, op, s);
        Rm::write(at, op, s, R::read({}, op, s));
        R::write({}, op, s, old);
    }
};

inline BlockEnd decode_xchg_rm_reg(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<Byte>(c, m, op);
    decode_reg(m, op);
    op.fn = with_rm<Byte>(rm, []<class Rm>() { return handler_of<Exchange<Rm, RegisterOperand<Byte, Field::reg>>>; });
    return BlockEnd::no;
}

template <OperandWidth T, unsigned R>
BlockEnd decode_mov_reg_imm(DecodeCursor& c, Op& op)
{
    op.imm = c.next_immediate<T>();
    op.fn = handler_for<Move<FixedRegister<T, R>, ImmediateOperand<T>>>();
    return BlockEnd::no;
}

// ---- The stack --------------------------------------------------------------------

inline std::uint32_t stack_top(const Live& s) { return segment_address(sreg::SS, register_value<reg::SP>(s)); }

inline void push_word(Live& s, Word value)
{
    step_stack_pointer(s, -2);
    write_word(stack_top(s), value);
}

// The word is read at the old SS:SP before SP rises.
inline Word pop_word(Live& s)
{
    const Word value = read_word(stack_top(s));
    step_stack_pointer(s, 2);
    return value;
}

// The value is taken after SP moves: PUSH SP stores the decremented SP, as an 8086 does.
template <unsigned R>
struct PushRegister {
    static void execute(const Op&, Live& s)
    {
        step_stack_pointer(s, -2);
        write_word(stack_top(s), word_register<R>(s));
    }
};

// The popped word is stored before SP rises, so POP SP ends two above the popped word
// (an 8086 leaves SP equal to it).
template <unsigned R>
struct PopRegister {
    static void execute(const Op&, Live& s)
    {
        set_word_register<R>(s, read_word(stack_top(s)));
        step_stack_pointer(s, 2);
    }
};

template <unsigned R>
BlockEnd decode_push_register(DecodeCursor&, Op& op)
{
    op.fn = handler_of<PushRegister<R>>;
    return BlockEnd::no;
}

template <unsigned R>
BlockEnd decode_pop_register(DecodeCursor&, Op& op)
{
    op.fn = handler_of<PopRegister<R>>;
    return BlockEnd::no;
}

template <unsigned S>
struct PushSegment {
    static void execute(const Op&, Live& s) { push_word(s, segment_at(S)); }
};

// POP SS reads with the old SS.
template <unsigned S>
struct PopSegment {
    static void execute(const Op&, Live& s)
    {
        const Word value = read_word(stack_top(s));
        set_segment_at(S, value);
        step_stack_pointer(s, 2);
    }
};

template <unsigned S>
BlockEnd decode_push_segment(DecodeCursor&, Op& op)
{
    op.fn = handler_of<PushSegment<S>>;
    return BlockEnd::no;
}

template <unsigned S>
BlockEnd decode_pop_segment(DecodeCursor&, Op& op)
{
    op.fn = handler_of<PopSegment<S>>;
    return BlockEnd::no;
}

// Pushes AX, CX, DX, BX, the SP from before, BP, SI, DI: DI ends lowest.
struct PushAll {
    static void execute(const Op&, Live& s)
    {
        const Word kept_sp = word_register<reg::SP>(s);
        const Word values[8] = {word_register<reg::AX>(s), word_register<reg::CX>(s), word_register<reg::DX>(s),
                                word_register<reg::BX>(s), kept_sp,                   word_register<reg::BP>(s),
                                word_register<reg::SI>(s), word_register<reg::DI>(s)};
        for (Word v : values)
            push_word(s, v);
    }
};

// Pops DI, SI, BP, a word that is read and dropped instead of SP, BX, DX, CX, AX.
struct PopAll {
    static void execute(const Op&, Live& s)
    {
        set_word_register<reg::DI>(s, pop_word(s));
        set_word_register<reg::SI>(s, pop_word(s));
        set_word_register<reg::BP>(s, pop_word(s));
        pop_word(s);
        set_word_register<reg::BX>(s, pop_word(s));
        set_word_register<reg::DX>(s, pop_word(s));
        set_word_register<reg::CX>(s, pop_word(s));
        set_word_register<reg::AX>(s, pop_word(s));
    }
};

inline BlockEnd decode_pusha(DecodeCursor&, Op& op)
{
    op.fn = handler_of<PushAll>;
    return BlockEnd::no;
}

inline BlockEnd decode_popa(DecodeCursor&, Op& op)
{
    op.fn = handler_of<PopAll>;
    return BlockEnd::no;
}

struct PushImmediate {
    static void execute(const Op& op, Live& s) { push_word(s, static_cast<Word>(op.imm)); }
};

// PUSH imm8 pushes the byte with a high byte of 0: 0x80 becomes 0x0080, not 0xFF80.
template <OperandWidth T>
BlockEnd decode_push_immediate(DecodeCursor& c, Op& op)
{
    op.imm = c.next_immediate<T>();
    op.fn = handler_of<PushImmediate>;
    return BlockEnd::no;
}

// ---- Jumps and flags --------------------------------------------------------------

template <Cond C, class Flags = SubsetFlags>
ZEMBO_HANDLER void jump_if(ZEMBO_OP_PARAMS)
{
    ZEMBO_MUSTTAIL return follow_jump_if<Condition<C, Flags>>(op, ZEMBO_PARAM_NAMES);
}

// The target is the next instruction plus the sign-extended displacement, within CS.
template <Cond C>
BlockEnd decode_jump_if(DecodeCursor& c, Op& op)
{
    const auto displacement = static_cast<std::int8_t>(c.next());
    op.disp = static_cast<Word>(c.pos + displacement);
    op.fn = &jump_if<C>;
    decoded_flag_effect = conditional_jump_effect(C);
    return BlockEnd::yes;
}

inline BlockEnd decode_nop(DecodeCursor&, Op& op)
{
    op.fn = handler_of<NoOperation>;
    return BlockEnd::no;
}

// Not a return: it ends the emulation. IP, SP and memory stay as they are.
struct EndEmulation {
    static Flow execute(const Op&, Live&)
    {
        stop_request = 1;
        return Flow::stop_here;
    }
};

inline BlockEnd decode_ret(DecodeCursor&, Op& op)
{
    op.fn = handler_of<EndEmulation>;
    return BlockEnd::yes;
}

struct ComplementCarry {
    static void execute(const Op&, Live& s) { s.cf = (s.cf & 1) ^ 1; }
};

inline BlockEnd decode_cmc(DecodeCursor&, Op& op)
{
    op.fn = handler_of<ComplementCarry>;
    return BlockEnd::no;
}

// CLI, STI, CLD, STD.
template <std::uint8_t CpuState::*Flag, std::uint8_t Value>
struct SetFlag {
    static void execute(const Op&, Live&) { cpu.*Flag = Value; }
};

template <std::uint8_t CpuState::*Flag, std::uint8_t Value>
BlockEnd decode_set_flag(DecodeCursor&, Op& op)
{
    op.fn = handler_of<SetFlag<Flag, Value>>;
    return BlockEnd::no;
}
