// How the arithmetic and logic operations compute their result and flags. The pure
// functions work on (d, s, carry in); the set_* functions store the flag bytes right
// after the operation. OF is never computed for the add and subtract family.
#pragma once

#include <cstdint>

#include "machine/cpu_state.h"
#include "machine/modrm.h"

// An arithmetic result and the two carries taken from the wide intermediate result w.
template <OperandWidth T>
struct Arithmetic {
    T result;
    std::uint8_t carry;      // bit n of w: carry out, or borrow
    std::uint8_t auxiliary;  // bit 4 of (d XOR s XOR w): carry or borrow between bits 3 and 4
};

template <OperandWidth T>
constexpr Arithmetic<T> arithmetic_from(std::uint32_t d, std::uint32_t s, std::uint32_t w)
{
    return {static_cast<T>(w), static_cast<std::uint8_t>((w >> width_bits<T>) & 1),
            static_cast<std::uint8_t>(((d ^ s ^ w) >> 4) & 1)};
}

// w = d + s + carry_in, wider than the operand so the carry out is bit n.
template <OperandWidth T>
constexpr Arithmetic<T> add(T d, T s, std::uint32_t carry_in)
{
    return arithmetic_from<T>(d, s, std::uint32_t{d} + s + carry_in);
}

// w = d - s - borrow_in modulo 2^32: a negative difference sets every bit above n.
// The incoming borrow enters w only, not the AF expression by itself.
template <OperandWidth T>
constexpr Arithmetic<T> subtract(T d, T s, std::uint32_t borrow_in)
{
    return arithmetic_from<T>(d, s, std::uint32_t{d} - s - borrow_in);
}

template <OperandWidth T>
constexpr std::uint8_t sign_of(T r)
{
    return static_cast<std::uint8_t>(r >> (width_bits<T> - 1));
}

template <OperandWidth T>
constexpr std::uint8_t is_zero(T r)
{
    return r == 0 ? 1 : 0;
}

// PF looks at the low 8 bits only, also in word operations.
template <OperandWidth T>
inline std::uint8_t parity_of(T r)
{
    return parity_table[static_cast<std::uint8_t>(r)];
}

// SF, ZF and PF: the flags every operation here takes from its result.
template <OperandWidth T>
inline void set_result_flags(T r)
{
    cpu.SF = sign_of(r);
    cpu.ZF = is_zero(r);
    cpu.PF = parity_of(r);
}

// ADD, ADC, SUB, SBB, CMP, NEG: OF keeps its value.
template <OperandWidth T>
inline void set_arithmetic_flags(const Arithmetic<T>& a)
{
    cpu.CF = a.carry;
    cpu.AF = a.auxiliary;
    set_result_flags(a.result);
}

// INC and DEC: like ADD 1 and SUB 1, but CF and OF keep their values.
template <OperandWidth T>
inline void set_step_flags(const Arithmetic<T>& a)
{
    cpu.AF = a.auxiliary;
    set_result_flags(a.result);
}

// OR, AND, XOR, TEST: no carry and no overflow; AF keeps its value.
template <OperandWidth T>
inline void set_logic_flags(T r)
{
    cpu.CF = 0;
    cpu.OF = 0;
    set_result_flags(r);
}
