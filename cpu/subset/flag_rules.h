// How the arithmetic and logic operations compute their result and flags. Each rule
// computes the result from (d, s, carry in) and leaves the flags in the lazy words of
// the live state (see live_state.h); they are worked out only when read. OF is never
// computed for the add and subtract family: it keeps its value.
#pragma once

#include <cstdint>
#include <type_traits>

#include "cpu/engine/live_state.h"
#include "cpu/engine/operands.h"

template <OperandWidth T>
constexpr std::int64_t sign_extended(T r)
{
    return static_cast<std::make_signed_t<T>>(r);
}

// SF, ZF and PF: the flags every operation here takes from its result. PF looks at the
// low 8 bits only, also in word operations.
template <OperandWidth T>
inline void set_result(Live& s, T r)
{
    s.res = static_cast<std::uint64_t>(sign_extended(r));
}

// ADD and ADC: w = d + s + carry in, wider than the operand so the carry out is bit n.
template <OperandWidth T>
inline T add_setting_flags(Live& s, T d, T v, std::uint64_t carry_in)
{
    const std::uint64_t w = std::uint64_t{d} + v + carry_in;
    set_result(s, static_cast<T>(w));
    s.cf = w >> width_bits<T>;
    s.cc = d ^ v;
    return static_cast<T>(w);
}

// SUB, SBB, CMP and NEG: w = d - s - borrow in, modulo 2^64; a negative difference sets
// every bit above n.
template <OperandWidth T>
inline T subtract_setting_flags(Live& s, T d, T v, std::uint64_t borrow_in)
{
    const std::uint64_t w = std::uint64_t{d} - v - borrow_in;
    set_result(s, static_cast<T>(w));
    s.cf = (w >> width_bits<T>)&1;
    s.cc = d ^ v;
    return static_cast<T>(w);
}

// INC and DEC: like ADD 1 and SUB 1, but CF and OF keep their values.
template <OperandWidth T, bool Increment>
inline T step_setting_flags(Live& s, T d)
{
    const std::uint64_t w = Increment ? std::uint64_t{d} + 1 : std::uint64_t{d} - 1;
    set_result(s, static_cast<T>(w));
    s.cc = d ^ 1u;
    return static_cast<T>(w);
}

// OR, AND, XOR, TEST: no carry and no overflow; AF keeps its value.
template <OperandWidth T>
inline void set_logic_flags(Live& s, T r)
{
    const std::uint64_t kept_af = (s.cc ^ s.res) & lazy::AF_ONLY;
    set_result(s, r);
    s.cf = 0;
    s.cc = kept_af ^ (s.res & lazy::AF_ONLY);
    cpu.OF = 0;
}

// CF and OF together, the other flags untouched (the subset's full-product MUL).
inline void set_carry_and_overflow(Live& s, bool value)
{
    s.cf = value ? 1 : 0;
    cpu.OF = value ? 1 : 0;
}

// The subset's flag rules, as a policy the instruction templates take: the same
// templates serve the -x machine with its own rules (pc_flags.h).
struct SubsetFlags {
    // The logic operations keep AF and store OF = 0 in the register file: they do not
    // set every lazy word alone.
    static constexpr bool logic_sets_every_flag = false;
    template <OperandWidth T>
    static T add(Live& s, T d, T v, std::uint64_t carry_in) { return add_setting_flags<T>(s, d, v, carry_in); }
    template <OperandWidth T>
    static T subtract(Live& s, T d, T v, std::uint64_t borrow_in) { return subtract_setting_flags<T>(s, d, v, borrow_in); }
    template <OperandWidth T, bool Increment>
    static T step(Live& s, T d) { return step_setting_flags<T, Increment>(s, d); }
    template <OperandWidth T>
    static void logic(Live& s, T r) { set_logic_flags(s, r); }
    static bool overflow(const Live& s) { return overflow_flag(s) != 0; }
    static bool parity(const Live& s) { return parity_flag(s) != 0; }
};

// The rules of an instruction whose flags nothing reads (see flag_liveness.h): the
// result alone.
struct QuietFlags {
    static constexpr bool logic_sets_every_flag = false;
    template <OperandWidth T>
    static T add(Live&, T d, T v, std::uint64_t carry_in) { return static_cast<T>(std::uint64_t{d} + v + carry_in); }
    template <OperandWidth T>
    static T subtract(Live&, T d, T v, std::uint64_t borrow_in)
    {
        return static_cast<T>(std::uint64_t{d} - v - borrow_in);
    }
    template <OperandWidth T>
    static void logic(Live&, T)
    {
    }
};

// The sixteen conditions of 70-7F, in opcode order. A flag counts as set when non-zero.
enum class Cond { O, NO, B, NB, Z, NZ, BE, NBE, S, NS, P, NP, L, NL, LE, NLE };

template <Cond C, class Flags = SubsetFlags>
inline bool condition_holds(const Live& s)
{
    const bool zero = static_cast<std::uint32_t>(s.res) == 0;
    const bool carry = (s.cf & 1) != 0;
    const bool signed_less = (sign_flag(s) != 0) != Flags::overflow(s);
    switch (C) {
    case Cond::O: return Flags::overflow(s);
    case Cond::NO: return !Flags::overflow(s);
    case Cond::B: return carry;
    case Cond::NB: return !carry;
    case Cond::Z: return zero;
    case Cond::NZ: return !zero;
    case Cond::BE: return carry || zero;
    case Cond::NBE: return !carry && !zero;
    case Cond::S: return sign_flag(s) != 0;
    case Cond::NS: return sign_flag(s) == 0;
    case Cond::P: return Flags::parity(s);
    case Cond::NP: return !Flags::parity(s);
    case Cond::L: return signed_less;
    case Cond::NL: return !signed_less;
    case Cond::LE: return zero || signed_less;
    case Cond::NLE: return !zero && !signed_less;
    }
    return false;
}

template <Cond C, class Flags>
struct Condition {
    bool operator()(const Live& s) const { return condition_holds<C, Flags>(s); }
};

