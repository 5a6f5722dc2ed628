// How the -x machine multiplies, divides and adjusts decimals: pure functions from the
// operands to the result and the flags they define.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "cpu/engine/operands.h"

template <OperandWidth T>
using Signed = std::make_signed_t<T>;

// The double-width product as its two halves; `significant` is CF = OF: the high half
// holds more than the low half's zero- or sign-extension.
template <OperandWidth T>
struct Product {
    T low, high;
    bool significant;
};

template <OperandWidth T>
constexpr Product<T> unsigned_product(T a, T b)
{
    const std::uint64_t p = std::uint64_t{a} * b;
    const auto high = static_cast<T>(p >> width_bits<T>);
    return {static_cast<T>(p), high, high != 0};
}

template <OperandWidth T>
constexpr Product<T> signed_product(T a, T b)
{
    const std::int64_t p = std::int64_t{static_cast<Signed<T>>(a)} * static_cast<Signed<T>>(b);
    const auto low = static_cast<T>(p);
    return {low, static_cast<T>(static_cast<std::uint64_t>(p) >> width_bits<T>),
            p != std::int64_t{static_cast<Signed<T>>(low)}};
}

template <OperandWidth T>
struct Quotient {
    T quotient, remainder;
};

// DIV of the double-width dividend: nothing when the divisor is 0 or the quotient does
// not fit (the CPU raises interrupt 0 then).
template <OperandWidth T>
constexpr std::optional<Quotient<T>> unsigned_quotient(std::uint64_t dividend, T divisor)
{
    if (divisor == 0)
        return std::nullopt;
    const std::uint64_t q = dividend / divisor;
    if (q > std::numeric_limits<T>::max())
        return std::nullopt;
    return Quotient<T>{static_cast<T>(q), static_cast<T>(dividend % divisor)};
}

// IDIV: the quotient rounds toward zero, the remainder has the dividend's sign.
template <OperandWidth T>
constexpr std::optional<Quotient<T>> signed_quotient(std::int64_t dividend, T divisor_bits)
{
    const std::int64_t divisor = static_cast<Signed<T>>(divisor_bits);
    if (divisor == 0 || (divisor == -1 && dividend == std::numeric_limits<std::int64_t>::min()))
        return std::nullopt;
    const std::int64_t q = dividend / divisor;
    if (q < std::numeric_limits<Signed<T>>::min() || q > std::numeric_limits<Signed<T>>::max())
        return std::nullopt;
    return Quotient<T>{static_cast<T>(q), static_cast<T>(dividend % divisor)};
}

// The decimal adjustments, from AX, CF and AF to AX, CF and AF. The flags Intel leaves
// undefined are as a Pentium-class CPU emulated by QEMU has them: DAA and DAS take SF, ZF
// and PF from AL and clear OF; AAA and AAS keep SF, ZF, PF and OF.
struct DecimalAdjust {
    Word ax;
    bool carry, auxiliary;
};

constexpr Word with_al(Word ax, unsigned al) { return static_cast<Word>((ax & 0xFF00) | (al & 0xFF)); }

constexpr DecimalAdjust decimal_adjust_after_add(Word ax, bool carry, bool auxiliary)  // DAA
{
    const unsigned old_al = ax & 0xFF;
    unsigned al = old_al;
    const bool af = (al & 0x0F) > 9 || auxiliary;
    if (af)
        al += 6;
    const bool cf = old_al > 0x99 || carry;
    if (cf)
        al += 0x60;
    return {with_al(ax, al), cf, af};
}

constexpr DecimalAdjust decimal_adjust_after_subtract(Word ax, bool carry, bool auxiliary)  // DAS
{
    const unsigned old_al = ax & 0xFF;
    unsigned al = old_al;
    bool cf = false;
    const bool af = (al & 0x0F) > 9 || auxiliary;
    if (af) {
        cf = al < 6 || carry;
        al -= 6;
    }
    if (old_al > 0x99 || carry) {
        al -= 0x60;
        cf = true;
    }
    return {with_al(ax, al), cf, af};
}

// AAA and AAS: AX + 106h or AX - 106h when the low digit overflowed, then AL's high
// digit cleared.
constexpr DecimalAdjust ascii_adjust(Word ax, bool auxiliary, bool subtract)
{
    const bool adjust = (ax & 0x0F) > 9 || auxiliary;
    if (adjust)
        ax = static_cast<Word>(subtract ? ax - 0x106 : ax + 0x106);
    return {static_cast<Word>(ax & 0xFF0F), adjust, adjust};
}

// AAM: AH = AL / base, AL = AL % base (a base of 0 raises interrupt 0). AAD: AL = AH *
// base + AL, AH = 0.
constexpr Word ascii_adjust_multiply(Word ax, unsigned base)
{
    const unsigned al = ax & 0xFF;
    return static_cast<Word>(((al / base) << 8) | (al % base));
}

constexpr Word ascii_adjust_divide(Word ax, unsigned base) { return static_cast<Word>(((ax >> 8) * base + ax) & 0xFF); }
