// The operations whose result must be the x87's own, computed on the host's x87.
//
// x86-64 keeps the x87 unit beside SSE, and its long double is this very format: each
// operation here runs the instruction itself under the guest's rounding and precision
// control, with every exception masked, and reports the host's status word after it.
// Results, masked responses, NaN rules, the C1 rounding bit and the exception flags
// (denormal operand included) are then the hardware's, not an imitation of them.
#pragma once

#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__)
#error "the x87 unit computes on the host's x87: an x86 host is required"
#endif

// status: the host's status word after the one instruction (exception flags, C0-C3).
struct HostResult {
    long double value;
    std::uint16_t status;
};

struct HostPair {
    long double st0, st1;
    std::uint16_t status;
};

template <class T>
struct HostStored {
    T bits;
    std::uint16_t status;
};

// ST(0) op ST(1), the result replacing ST(0). Subtraction and division are ST(0) - ST(1)
// and ST(0) / ST(1); the reversed forms swap the operands.
enum class Binary { add, subtract, multiply, divide, partial_remainder, ieee_remainder, scale };
HostResult host_binary(Binary op, long double st0, long double st1, std::uint16_t control);

// FPREM and FPREM1 leave C0 and C3 as they were when they deliver a NaN: the host
// starts from `conditions` (the guest's), so that the result is the same whatever the
// host ran before.
HostResult host_remainder(Binary op, long double st0, long double st1, std::uint16_t control, std::uint16_t conditions);

// Operations on ST(0) alone.
enum class Unary { square_root, sine, cosine, round_to_integer, two_to_x_minus_1 };
HostResult host_unary(Unary op, long double st0, std::uint16_t control);

// Operations of ST(0) and ST(1) whose result replaces ST(1) before the pop.
enum class Popping { arctangent, y_log2_x, y_log2_x_plus_1 };
HostResult host_popping(Popping op, long double st0, long double st1, std::uint16_t control);

// Operations that replace ST(0) and push a second value: the pair is the new ST(0) and
// ST(1). FSINCOS and FPTAN push nothing for |x| >= 2^63; callers handle that case first.
enum class Pushing { sine_cosine, partial_tangent, extract };
HostPair host_pushing(Pushing op, long double st0, std::uint16_t control);

// Condition codes of ST(0) against ST(1): FCOM or FUCOM; FTST and FXAM of ST(0).
std::uint16_t host_compare(long double st0, long double st1, bool quiet);
std::uint16_t host_test(long double st0);
std::uint16_t host_examine(long double st0);

enum class Constant { one, log2_ten, log2_e, pi, log10_two, ln_two, zero };
HostResult host_constant(Constant c, std::uint16_t control);

// Memory formats into a register value: conversions that quiet an SNaN (IE) and see a
// denormal (DE). Bits is std::uint32_t for m32real, std::uint64_t for m64real.
template <class Bits>
HostResult host_load(Bits bits);
HostResult host_load_bcd(const std::uint8_t (&bytes)[10]);

// A register value into a memory format, rounded by the control word; out of range
// gives the integer or BCD indefinite with IE. T is std::uint32_t (m32real),
// std::uint64_t (m64real), std::int16_t, std::int32_t or std::int64_t (the integers).
template <class T>
HostStored<T> host_store(long double value, std::uint16_t control);
std::uint16_t host_store_bcd(long double value, std::uint16_t control, std::uint8_t (&bytes)[10]);
