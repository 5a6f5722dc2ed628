// The two-operand arithmetic and logic family: ADD, OR, ADC, SBB, AND, SUB, XOR, CMP
// in the six forms of opcodes 00-3D and the immediate group 80, 81, 83.
//
// Handlers (the family's table of contents):
//   alu_rm_reg<Op, T>    forms 0, 1   r/m, reg
//   alu_reg_rm<Op, T>    forms 2, 3   reg, r/m
//   alu_acc_imm<Op, T>   forms 4, 5   AL / AX, immediate
//   alu_group<T, Imm>    80, 81, 83   r/m, immediate; the operation is ModRM reg
#pragma once

#include <cstdint>
#include <functional>

#include "machine/flag_rules.h"
#include "machine/modrm.h"

// Each operation computes its result from (d, s) and stores its flags; writes_result
// is false for CMP alone. ADC and SBB take the carry flag as it was before.
template <bool WithCarry>
struct Addition {
    static constexpr bool writes_result = true;
    template <OperandWidth T>
    static T apply(T d, T s)
    {
        const Arithmetic<T> a = add(d, s, WithCarry ? cpu.CF : 0);
        set_arithmetic_flags(a);
        return a.result;
    }
};

template <bool WithBorrow, bool WritesResult>
struct Subtraction {
    static constexpr bool writes_result = WritesResult;
    template <OperandWidth T>
    static T apply(T d, T s)
    {
        const Arithmetic<T> a = subtract(d, s, WithBorrow ? cpu.CF : 0);
        set_arithmetic_flags(a);
        return a.result;
    }
};

template <class BitOperation>
struct Logic {
    static constexpr bool writes_result = true;
    template <OperandWidth T>
    static T apply(T d, T s)
    {
        const T r = static_cast<T>(BitOperation{}(d, s));
        set_logic_flags(r);
        return r;
    }
};

using Add = Addition<false>;
using Adc = Addition<true>;
using Sub = Subtraction<false, true>;
using Sbb = Subtraction<true, true>;
using Cmp = Subtraction<false, false>;
using Or = Logic<std::bit_or<>>;
using And = Logic<std::bit_and<>>;
using Xor = Logic<std::bit_xor<>>;

// The operation on an r/m destination; CMP leaves it alone.
template <class Op, OperandWidth T>
inline void apply_to_rm(const RmOperand<T>& destination, T s)
{
    const T r = Op::apply(destination.value, s);
    if constexpr (Op::writes_result)
        store_rm(destination, r);
}

template <class Op, OperandWidth T>
void alu_rm_reg()
{
    const ModRM m = fetch_modrm();
    const RmOperand<T> destination = load_rm<T>(m);
    pass_instruction();
    apply_to_rm<Op>(destination, register_at<T>(m.reg));
}

// A memory operand is only read here.
template <class Op, OperandWidth T>
void alu_reg_rm()
{
    const ModRM m = fetch_modrm();
    const RmOperand<T> source = load_rm<T>(m);
    pass_instruction();
    T& destination = register_at<T>(m.reg);
    const T r = Op::apply(destination, source.value);
    if constexpr (Op::writes_result)
        destination = r;
}

template <class Op, OperandWidth T>
void alu_acc_imm()
{
    const T s = fetch_immediate<T>();
    pass_instruction();
    T& accumulator = register_at<T>(reg::AX);  // AL or AX
    const T r = Op::apply(accumulator, s);
    if constexpr (Op::writes_result)
        accumulator = r;
}

// How the group's immediate is encoded.
enum class Immediate { byte, word, sign_extended_byte };

template <Immediate I>
inline auto fetch_group_immediate()
{
    if constexpr (I == Immediate::byte)
        return fetch_next_byte();
    else if constexpr (I == Immediate::word)
        return fetch_next_word();
    else  // 0x80-0xFF become 0xFF80-0xFFFF
        return static_cast<Word>(static_cast<std::int16_t>(static_cast<std::int8_t>(fetch_next_byte())));
}

// The immediate follows the displacement.
template <OperandWidth T, Immediate I>
void alu_group()
{
    const ModRM m = fetch_modrm();
    const RmOperand<T> destination = load_rm<T>(m);
    const T s = fetch_group_immediate<I>();
    pass_instruction();
    switch (m.reg) {
    case 0: apply_to_rm<Add>(destination, s); break;
    case 1: apply_to_rm<Or>(destination, s); break;
    case 2: apply_to_rm<Adc>(destination, s); break;
    case 3: apply_to_rm<Sbb>(destination, s); break;
    case 4: apply_to_rm<And>(destination, s); break;
    case 5: apply_to_rm<Sub>(destination, s); break;
    case 6: apply_to_rm<Xor>(destination, s); break;
    default: apply_to_rm<Cmp>(destination, s); break;
    }
}
