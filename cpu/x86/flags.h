// The flag rules of the -x machine: every flag as a real CPU sets it, still lazy.
//   res  the result sign-extended to 64 bits, as in the subset: ZF, SF, PF from it.
//   cf   CF in bit 0.
//   cc   (d ^ s) of the last add or subtract, shifted so that the operand's top bit is
//        bit 63, and the operand width in bits 0-1 (1 byte, 2 word, 3 dword; 0 when the
//        flags were given one by one, AF then in bit 2). Bit 3 inverts PF.
// The carry into the top bit is (d ^ s ^ r) there, so OF = CF ^ SF ^ cc bit 63; AF is
// bit 4 of d ^ s ^ r.
#pragma once

#include <cstdint>

#include "cpu/subset/flag_rules.h"

namespace pc_lazy {
constexpr std::uint64_t EXPLICIT_AF = 4;
constexpr unsigned PARITY_INVERT_BIT = 3;

template <OperandWidth T>
constexpr std::uint64_t width_code = sizeof(T) == 1 ? 1 : sizeof(T) == 2 ? 2 : 3;

template <OperandWidth T>
constexpr unsigned top_shift = 64 - width_bits<T>;

template <OperandWidth T>
inline std::uint64_t at_top(std::uint64_t v)
{
    return v << top_shift<T>;
}
}  // namespace pc_lazy

struct PcFlags {
    static constexpr bool logic_sets_every_flag = true;  // CF = OF = 0, AF = 0, SF ZF PF
    template <OperandWidth T>
    static T add(Live& s, T d, T v, std::uint64_t carry_in)
    {
        const std::uint64_t w = std::uint64_t{d} + v + carry_in;
        const auto r = static_cast<T>(w);
        s.res = static_cast<std::uint64_t>(sign_extended(r));
        s.cf = w >> width_bits<T>;
        s.cc = pc_lazy::at_top<T>(d ^ v) | pc_lazy::width_code<T>;
        return r;
    }

    template <OperandWidth T>
    static T subtract(Live& s, T d, T v, std::uint64_t borrow_in)
    {
        const std::uint64_t w = std::uint64_t{d} - v - borrow_in;
        const auto r = static_cast<T>(w);
        s.res = static_cast<std::uint64_t>(sign_extended(r));
        s.cf = (w >> width_bits<T>)&1;
        s.cc = pc_lazy::at_top<T>(d ^ v) | pc_lazy::width_code<T>;
        return r;
    }

    // CF keeps its value, so the top bit of cc takes the carry out instead, to give OF.
    template <OperandWidth T, bool Increment>
    static T step(Live& s, T d)
    {
        const std::uint64_t w = Increment ? std::uint64_t{d} + 1 : std::uint64_t{d} - 1;
        const auto r = static_cast<T>(w);
        s.res = static_cast<std::uint64_t>(sign_extended(r));
        const std::uint64_t carry_out = (w >> width_bits<T>)&1;
        s.cc = (pc_lazy::at_top<T>(d ^ 1) ^ ((carry_out ^ s.cf) << 63)) | pc_lazy::width_code<T>;
        return r;
    }

    // CF = OF = 0; AF is left undefined by the CPU and reads 0 here.
    template <OperandWidth T>
    static void logic(Live& s, T r)
    {
        s.res = static_cast<std::uint64_t>(sign_extended(r));
        s.cf = 0;
        s.cc = pc_lazy::at_top<T>(r) | pc_lazy::width_code<T>;
    }

    // SF, ZF and PF from the result, CF, OF and AF as given: shifts, multiplies, BCD.
    template <OperandWidth T>
    static void set(Live& s, T r, bool carry, bool overflow, bool auxiliary = false)
    {
        s.res = static_cast<std::uint64_t>(sign_extended(r));
        s.cf = carry ? 1 : 0;
        s.cc = ((std::uint64_t{overflow} ^ s.cf ^ (s.res >> 63)) << 63) | (auxiliary ? pc_lazy::EXPLICIT_AF : 0);
    }

    // CF and OF alone, the others kept (rotates): OF lives in cc bit 63 beside CF and SF.
    static void set_carry_overflow(Live& s, bool carry, bool overflow)
    {
        s.cf = carry ? 1 : 0;
        s.cc = (s.cc & ~(std::uint64_t{1} << 63)) | ((std::uint64_t{overflow} ^ s.cf ^ (s.res >> 63)) << 63);
    }
    // CF alone (BT and its kin): cc bit 63 takes the change too, so that OF stays.
    static void set_carry(Live& s, bool carry)
    {
        const std::uint64_t c = carry ? 1 : 0;
        s.cc ^= ((s.cf ^ c) & 1) << 63;
        s.cf = c;
    }

    static bool carry(const Live& s) { return (s.cf & 1) != 0; }
    static bool zero(const Live& s) { return static_cast<std::uint32_t>(s.res) == 0; }
    static bool sign(const Live& s) { return (s.res >> 63) != 0; }
    static bool overflow(const Live& s) { return ((s.cf ^ (s.res >> 63) ^ (s.cc >> 63)) & 1) != 0; }
    static bool parity(const Live& s)
    {
        return (parity_table[s.res & 0xFF] ^ ((s.cc >> pc_lazy::PARITY_INVERT_BIT) & 1)) != 0;
    }
    static bool auxiliary(const Live& s)
    {
        const unsigned code = s.cc & 3;
        if (code == 0)
            return (s.cc & pc_lazy::EXPLICIT_AF) != 0;
        const unsigned shift = 64 - 8 * (code == 3 ? 4 : code);
        return (((s.cc >> shift) ^ s.res) >> 4 & 1) != 0;
    }

    // The flags of the register file as lazy words, and back.
    static void load(Live& s, const CpuState& c)
    {
        s.res = (std::uint64_t{c.SF != 0} << 63) | (c.ZF != 0 ? 0 : 0x100);
        s.cf = c.CF != 0 ? 1 : 0;
        s.cc = ((std::uint64_t{c.OF != 0} ^ s.cf ^ (s.res >> 63)) << 63) | (c.AF != 0 ? pc_lazy::EXPLICIT_AF : 0) |
               (std::uint64_t{c.PF == 0} << pc_lazy::PARITY_INVERT_BIT);
    }
    static void store(const Live& s, CpuState& c)
    {
        store_flag(c.CF, carry(s));
        store_flag(c.PF, parity(s));
        store_flag(c.AF, auxiliary(s));
        store_flag(c.ZF, zero(s));
        store_flag(c.SF, sign(s));
        store_flag(c.OF, overflow(s));
    }
};
