// How the -x machine's shifts and rotates compute their result, CF and OF from (value,
// count, carry in). The count is already masked to 5 bits and not 0: a count of 0 changes
// nothing, flags included, and so does RCL or RCR by a multiple of 9 (bytes) or 17
// (words).
//
// Intel defines OF for a count of 1 only. For the larger counts these rules give what a
// Pentium-class CPU emulated by QEMU gives, one formula for every count: SHL OF = top bit
// ^ CF; SHR OF = the top bit of the value shifted by count - 1 (so 0 beyond 1); SAR OF =
// 0; ROL OF = top bit ^ CF; ROR OF = the top two bits' xor; RCL and RCR OF = the top bit
// before ^ the top bit after. Shifts leave AF 0; rotates set CF and OF alone.
#pragma once

#include <cstdint>

#include "cpu/engine/operands.h"
#include "cpu/x86/opcode_row.h"

template <OperandWidth T>
struct ShiftOutcome {
    T result;
    bool carry;
    bool overflow;
    bool happened = true;  // false: nothing changes, flags included
};

namespace shift_rules {

template <OperandWidth T>
constexpr bool top_bit(std::uint64_t v)
{
    return ((v >> (width_bits<T> - 1)) & 1) != 0;
}

template <OperandWidth T>
constexpr std::uint64_t mask = (std::uint64_t{1} << width_bits<T>) - 1;

// The value and CF as one (N + 1)-bit number rotated by count within N + 1 bits: RCL
// and RCR on 8 and 16 bits rotate modulo 9 and 17.
template <OperandWidth T, bool Left>
constexpr ShiftOutcome<T> rotate_through_carry(T v, unsigned count, bool carry_in)
{
    constexpr unsigned n = width_bits<T> + 1;
    const unsigned c = count % n;
    if (c == 0)
        return {v, carry_in, false, false};
    const std::uint64_t all = (std::uint64_t{1} << n) - 1;
    const std::uint64_t x = (std::uint64_t{carry_in} << width_bits<T>) | v;
    const std::uint64_t r = Left ? ((x << c) | (x >> (n - c))) & all : ((x >> c) | (x << (n - c))) & all;
    const auto result = static_cast<T>(r);
    return {result, ((r >> width_bits<T>)&1) != 0, top_bit<T>(v) != top_bit<T>(result)};
}

}  // namespace shift_rules

constexpr bool is_rotate(x86::Shift kind)
{
    return kind == x86::Shift::rol || kind == x86::Shift::ror || kind == x86::Shift::rcl || kind == x86::Shift::rcr;
}

template <x86::Shift Kind, OperandWidth T>
constexpr ShiftOutcome<T> shift_rule(T v, unsigned count, bool carry_in)
{
    using namespace shift_rules;
    constexpr unsigned n = width_bits<T>;
    const std::uint64_t wide = v;
    switch (Kind) {
    case x86::Shift::shl:
    case x86::Shift::sal: {
        const std::uint64_t w = wide << count;
        const auto r = static_cast<T>(w);
        const bool cf = ((w >> n) & 1) != 0;
        return {r, cf, top_bit<T>(r) != cf};
    }
    case x86::Shift::shr: {
        const std::uint64_t before = wide >> (count - 1);
        const auto r = static_cast<T>(before >> 1);
        return {r, (before & 1) != 0, top_bit<T>(before) != top_bit<T>(r)};
    }
    case x86::Shift::sar: {
        const std::int64_t before = static_cast<std::int64_t>(static_cast<std::make_signed_t<T>>(v)) >> (count - 1);
        return {static_cast<T>(before >> 1), (before & 1) != 0, false};
    }
    case x86::Shift::rol: {
        const unsigned c = count % n;
        const auto r = static_cast<T>(((wide << c) | (wide >> (n - c))) & mask<T>);
        const bool cf = (r & 1) != 0;
        return {r, cf, top_bit<T>(r) != cf};
    }
    case x86::Shift::ror: {
        const unsigned c = count % n;
        const auto r = static_cast<T>(((wide >> c) | (wide << (n - c))) & mask<T>);
        return {r, top_bit<T>(r), top_bit<T>(r) != top_bit<T>(std::uint64_t{r} << 1)};
    }
    case x86::Shift::rcl: return rotate_through_carry<T, true>(v, count, carry_in);
    case x86::Shift::rcr: return rotate_through_carry<T, false>(v, count, carry_in);
    }
    return {v, carry_in, false};
}

// SHLD and SHRD: the destination shifted with bits of the source coming in. For a 16-bit
// operand and a count above 16 (undefined by Intel) the bits come from dest:src:dest, as
// on Intel CPUs. CF is the last bit shifted out, OF = the top bit before the last step ^
// the top bit after, AF 0.
template <OperandWidth T, bool Left>
constexpr ShiftOutcome<T> double_shift_rule(T dest, T source, unsigned count)
{
    using namespace shift_rules;
    constexpr unsigned n = width_bits<T>;
    // dest:src:dest (16 bits) or dest:src (32 bits) for a left shift, the result read at
    // bit 32 and up; src:dest or dest:src:dest for a right shift, read from bit 0.
    const std::uint64_t d = dest, src = source;
    if constexpr (Left) {
        const std::uint64_t x = n == 16 ? (d << 32) | (src << 16) | d : (d << 32) | src;
        const auto before = static_cast<T>((x << (count - 1)) >> 32);
        const auto r = static_cast<T>((x << count) >> 32);
        return {r, top_bit<T>(before), top_bit<T>(before) != top_bit<T>(r)};
    } else {
        const std::uint64_t x = n == 16 ? (d << 32) | (src << 16) | d : (src << 32) | d;
        const std::uint64_t before = x >> (count - 1);
        const auto r = static_cast<T>(x >> count);
        return {r, (before & 1) != 0, top_bit<T>(before) != top_bit<T>(r)};
    }
}
