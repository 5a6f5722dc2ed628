// The two-operand arithmetic and logic family: ADD, OR, ADC, SBB, AND, SUB, XOR, CMP
// in the six forms of opcodes 00-3D and the immediate group 80, 81, 83.
//
// Decoders (the family's table of contents):
//   decode_alu_rm_reg<Op, T>    forms 0, 1   r/m, reg
//   decode_alu_reg_rm<Op, T>    forms 2, 3   reg, r/m
//   decode_alu_acc_imm<Op, T>   forms 4, 5   AL / AX, immediate
//   decode_alu_group<T, Imm>    80, 81, 83   r/m, immediate; the operation is ModRM reg
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "cpu/engine/decoding.h"
#include "cpu/engine/flag_liveness.h"
#include "cpu/subset/flag_rules.h"

// Each operation computes its result from (d, s) and sets its flags; writes_result is
// false for CMP and TEST. ADC and SBB take the carry flag as it was before, so only ADD,
// SUB and CMP, and with -x the logic operations, set every flag without reading one, and
// have a quiet form.
template <bool WithCarry, class Flags = SubsetFlags>
struct Addition {
    static constexpr bool writes_result = true;
    static constexpr bool sets_every_flag = !WithCarry && !std::is_same_v<Flags, QuietFlags>;
    using Quiet = Addition<WithCarry, QuietFlags>;
    using Rules = Flags;
    template <OperandWidth T>
    static T apply(Live& s, T d, T v)
    {
        return Flags::template add<T>(s, d, v, WithCarry ? (s.cf & 1) : 0);
    }
};

template <bool WithBorrow, bool WritesResult, class Flags = SubsetFlags>
struct Subtraction {
    static constexpr bool writes_result = WritesResult;
    static constexpr bool sets_every_flag = !WithBorrow && !std::is_same_v<Flags, QuietFlags>;
    using Quiet = Subtraction<WithBorrow, WritesResult, QuietFlags>;
    using Rules = Flags;
    template <OperandWidth T>
    static T apply(Live& s, T d, T v)
    {
        return Flags::template subtract<T>(s, d, v, WithBorrow ? (s.cf & 1) : 0);
    }
};

template <class BitOperation, bool WritesResult = true, class Flags = SubsetFlags>
struct Logic {
    static constexpr bool writes_result = WritesResult;
    static constexpr bool sets_every_flag = Flags::logic_sets_every_flag;
    using Quiet = Logic<BitOperation, WritesResult, QuietFlags>;
    using Rules = Flags;
    template <OperandWidth T>
    static T apply(Live& s, T d, T v)
    {
        const T r = static_cast<T>(BitOperation{}(d, v));
        Flags::template logic<T>(s, r);
        return r;
    }
};

// The eight operations of one machine, in the ModRM reg field's order.
template <class Flags>
struct AluOperations {
    using Add = Addition<false, Flags>;
    using Adc = Addition<true, Flags>;
    using Sub = Subtraction<false, true, Flags>;
    using Sbb = Subtraction<true, true, Flags>;
    using Cmp = Subtraction<false, false, Flags>;
    using Or = Logic<std::bit_or<>, true, Flags>;
    using And = Logic<std::bit_and<>, true, Flags>;
    using Xor = Logic<std::bit_xor<>, true, Flags>;
    using Test = Logic<std::bit_and<>, false, Flags>;
};

using Add = AluOperations<SubsetFlags>::Add;
using Adc = AluOperations<SubsetFlags>::Adc;
using Sub = AluOperations<SubsetFlags>::Sub;
using Sbb = AluOperations<SubsetFlags>::Sbb;
using Cmp = AluOperations<SubsetFlags>::Cmp;
using Or = AluOperations<SubsetFlags>::Or;
using And = AluOperations<SubsetFlags>::And;
using Xor = AluOperations<SubsetFlags>::Xor;

template <class Operation, class Destination, class Source>
struct Binary;

template <class Operation, class Destination, class Source>
constexpr bool sets_all_flags_alone = Operation::sets_every_flag &&
                                      !(Operation::writes_result && Destination::in_memory) &&
                                      !form_may_stop<Destination>() && !form_may_stop<Source>();

// The quiet form of a Binary that has one, else void.
template <class Operation, class Destination, class Source, bool = sets_all_flags_alone<Operation, Destination, Source>>
struct QuietBinary {
    using type = void;
};
template <class Operation, class Destination, class Source>
struct QuietBinary<Operation, Destination, Source, true> {
    using type = Binary<typename Operation::Quiet, Destination, Source>;
};

// The operation on a destination form with a source form; CMP leaves it alone.
template <class Operation, class Destination, class Source>
struct Binary {
    static constexpr FlagRole flag_role =
        sets_all_flags_alone<Operation, Destination, Source> ? FlagRole::sets_all : FlagRole::barrier;
    using Quiet = typename QuietBinary<Operation, Destination, Source>::type;
    // A compare of a register with an immediate fuses with the jump after it.
    using JumpFlags = std::conditional_t<!Operation::writes_result && !Destination::in_memory &&
                                             std::is_same_v<Source, ImmediateOperand<typename Destination::Value>> &&
                                             sets_all_flags_alone<Operation, Destination, Source>,
                                         typename Operation::Rules, void>;
    static void execute(const Op& op, Live& s)
    {
        using T = typename Destination::Value;
        const auto at = Destination::locate(op, s);
        const T d = Destination::read(at, op, s);
        const T r = Operation::template apply<T>(s, d, source_value<Source>(op, s));
        if constexpr (Operation::writes_result)
            Destination::write(at, op, s, r);
    }
};

template <class Operation, OperandWidth T>
BlockEnd decode_alu_rm_reg(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<T>(c, m, op);
    decode_reg(m, op);
    op.fn = with_rm<T>(rm, [&]<class Rm>() {
        return with_register<T, Field::reg>(m.reg, []<class R>() { return handler_for<Binary<Operation, Rm, R>>(); });
    });
    return BlockEnd::no;
}

// A memory operand is only read here.
template <class Operation, OperandWidth T>
BlockEnd decode_alu_reg_rm(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<T>(c, m, op);
    decode_reg(m, op);
    op.fn = with_rm<T>(rm, [&]<class Rm>() {
        return with_register<T, Field::reg>(m.reg, []<class R>() { return handler_for<Binary<Operation, R, Rm>>(); });
    });
    return BlockEnd::no;
}

template <class Operation, OperandWidth T>
BlockEnd decode_alu_acc_imm(DecodeCursor& c, Op& op)
{
    op.imm = c.next_immediate<T>();
    op.fn = handler_for<Binary<Operation, FixedRegister<T, 0>, ImmediateOperand<T>>>();
    return BlockEnd::no;
}

// How the group's immediate is encoded.
enum class Immediate { byte, word, sign_extended_byte };

template <Immediate I>
inline std::uint32_t next_group_immediate(DecodeCursor& c)
{
    if constexpr (I == Immediate::byte)
        return c.next();
    else if constexpr (I == Immediate::word)
        return c.next_word();
    else  // 0x80-0xFF become 0xFF80-0xFFFF
        return static_cast<Word>(static_cast<std::int16_t>(static_cast<std::int8_t>(c.next())));
}

template <class Operation, OperandWidth T>
inline Handler group_handler(const RmForm& rm)
{
    return with_rm<T>(rm, []<class Rm>() { return handler_for<Binary<Operation, Rm, ImmediateOperand<T>>>(); });
}

// The immediate follows the displacement.
template <OperandWidth T, Immediate I>
BlockEnd decode_alu_group(DecodeCursor& c, Op& op)
{
    const ModRM m = split_modrm(c.next());
    const RmForm rm = decode_rm<T>(c, m, op);
    op.imm = next_group_immediate<I>(c);
    constexpr Handler (*by_reg[8])(const RmForm&) = {
        group_handler<Add, T>, group_handler<Or, T>,  group_handler<Adc, T>, group_handler<Sbb, T>,
        group_handler<And, T>, group_handler<Sub, T>, group_handler<Xor, T>, group_handler<Cmp, T>,
    };
    op.fn = by_reg[m.reg](rm);
    return BlockEnd::no;
}
