// Increment, decrement, multiply, divide, unary and shift instructions.
//
// Decoders (the family's table of contents):
//   decode_step_register<S, R>   40-4F   INC / DEC of word register R
//   decode_step_group            FE      INC / DEC of the r/m byte (reg 0, 1; 2-7 do nothing)
//   decode_shift_group           D0      byte register shifts by one, no flags
//   decode_unary_group<T>        F6, F7  TEST imm, NOT, NEG, MUL, IMUL, DIV, IDIV
#pragma once

#include <cstdint>

#include "cpu/engine/decoding.h"
#include "cpu/subset/flag_rules.h"
#include "cpu/engine/unknown.h"

enum class Step { increment, decrement };

// AF as for ADD 1 / SUB 1; CF and OF keep their values (no OF here, unlike an 8086).
template <Step S, class Form, class Flags = SubsetFlags>
struct Stepped {
    // A step of a register fuses with the jump after it.
    using JumpFlags = std::conditional_t<Form::in_memory, void, Flags>;
    static void execute(const Op& op, Live& s)
    {
        using T = typename Form::Value;
        const auto at = Form::locate(op, s);
        Form::write(at, op, s, Flags::template step<T, S == Step::increment>(s, Form::read(at, op, s)));
    }
};

template <Step S, unsigned R>
BlockEnd decode_step_register(DecodeCursor&, Op& op)
{
    op.fn = handler_for<Stepped<S, FixedRegister<Word, R>>>();
    return BlockEnd::no;
}

// The memory operand is read for every reg value, displacement included.
inline BlockEnd decode_step_group(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<Byte>(c, m, op);
    switch (m.reg) {
    case 0: op.fn = with_rm<Byte>(rm, []<class Rm>() { return handler_of<Stepped<Step::increment, Rm>>; }); break;
    case 1: op.fn = with_rm<Byte>(rm, []<class Rm>() { return handler_of<Stepped<Step::decrement, Rm>>; }); break;
    default: op.fn = handler_of<NoOperation>; break;
    }
    return BlockEnd::no;
}

// SHL, and SHR for SHR and SAR alike (SAR shifts in a 0 here); no flag changes.
template <bool Left>
struct ShiftByOne {
    static void execute(const Op& op, Live& s)
    {
        using R = RegisterOperand<Byte, Field::rm>;
        const Byte r = R::read({}, op, s);
        R::write({}, op, s, static_cast<Byte>(Left ? r << 1 : r >> 1));
    }
};

// D0 uses reg and rm only: the operand is always byte register rm, whatever mod says,
// so no displacement is fetched and memory is never touched. The rotations do nothing.
// With reg 6 IP stays on the ModRM byte, which runs as the next opcode.
inline BlockEnd decode_shift_group(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    if (m.reg == 6) {
        --c.pos;
        op.fn = handler_of<NoOperation>;
        return BlockEnd::no;
    }
    op.rm = m.rm;
    switch (m.reg) {
    case 4: op.fn = handler_of<ShiftByOne<true>>; break;
    case 5:
    case 7: op.fn = handler_of<ShiftByOne<false>>; break;
    default: op.fn = handler_of<NoOperation>; break;
    }
    return BlockEnd::no;
}

// All of it is unsigned. F6 MUL/IMUL and DIV/IDIV work on all of AX with byte register
// rm as the second operand, whatever mod says. F7 MUL keeps the 32-bit product in DX:AX
// and sets CF = OF; F7 IMUL keeps only AX; F7 DIV divides DX:AX by the loaded word;
// F7 IDIV divides AX alone by word register rm. op.reg holds the byte register rm.
template <class Form, unsigned Reg>
struct UnaryGroup {
    using T = typename Form::Value;
    static constexpr bool is_byte = std::is_same_v<T, Byte>;

    static Word second_register(const Op& op, const Live& s)
    {
        if constexpr (is_byte)
            return byte_register(s, op.reg);
        else
            return word_register(s, op.reg);
    }

    static Flow execute(const Op& op, Live& s)
    {
        const auto at = Form::locate(op, s);
        const T value = Form::read(at, op, s);
        const Word ax = word_register<reg::AX>(s);
        if constexpr (Reg == 0) {
            set_logic_flags(s, static_cast<T>(value & static_cast<T>(op.imm)));
        } else if constexpr (Reg == 2) {
            Form::write(at, op, s, static_cast<T>(~value));
        } else if constexpr (Reg == 3) {
            Form::write(at, op, s, subtract_setting_flags<T>(s, 0, value, 0));
        } else if constexpr (Reg == 4 && !is_byte) {
            const std::uint32_t p = std::uint32_t{ax} * value;
            set_word_register<reg::AX>(s, static_cast<Word>(p));
            set_word_register<reg::DX>(s, static_cast<Word>(p >> 16));
            set_carry_and_overflow(s, (p >> 16) != 0);
        } else if constexpr (Reg == 4 || Reg == 5) {
            // In 32 bits unsigned: Word * Word promoted to int overflows (63999 x 65535).
            const std::uint32_t factor = is_byte ? second_register(op, s) : value;
            set_word_register<reg::AX>(s, static_cast<Word>(std::uint32_t{ax} * factor));
        } else if constexpr (Reg == 6 && !is_byte) {
            if (value == 0)
                return divided_by_zero();
            const std::uint32_t dividend = (std::uint32_t{word_register<reg::DX>(s)} << 16) | ax;
            set_word_register<reg::AX>(s, static_cast<Word>(dividend / value));  // a quotient that does not fit is cut
            set_word_register<reg::DX>(s, static_cast<Word>(dividend % value));
        } else {
            const Word divisor = second_register(op, s);
            if (divisor == 0)
                return divided_by_zero();
            set_word_register<reg::AX>(s, static_cast<Word>(ax / divisor));
        }
        return Flow::next;
    }

    // Nothing visible has changed: the run stops with IP on the opcode.
    static Flow divided_by_zero()
    {
        division_by_zero();
        return Flow::stop_here;
    }
};

template <OperandWidth T, unsigned Reg>
inline Handler unary_handler(const RmForm& rm)
{
    return with_rm<T>(rm, []<class Rm>() { return handler_of<UnaryGroup<Rm, Reg>>; });
}

template <OperandWidth T>
BlockEnd decode_unary_group(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<T>(c, m, op);
    if (m.reg == 1) {
        // IP stays on the last byte consumed, which runs as the next opcode.
        --c.pos;
        op.fn = handler_of<NoOperation>;
        return BlockEnd::no;
    }
    if (m.reg == 0)
        op.imm = c.next_immediate<T>();
    // The second operand of F6 MUL/DIV and F7 IDIV: register rm, whatever mod says.
    op.reg = m.rm;
    constexpr Handler (*by_reg[8])(const RmForm&) = {
        unary_handler<T, 0>, nullptr, unary_handler<T, 2>, unary_handler<T, 3>,
        unary_handler<T, 4>, unary_handler<T, 5>, unary_handler<T, 6>, unary_handler<T, 7>,
    };
    op.fn = by_reg[m.reg](rm);
    return BlockEnd::no;
}
