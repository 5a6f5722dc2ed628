#include "cpu/x87/host_x87.h"

#include <type_traits>

#include "cpu/x87/fpu_state.h"

namespace {

// The guest's rounding and precision control with every exception masked, so that the
// host never traps and every result is the masked response.
std::uint16_t masked(std::uint16_t control) { return control | fcw::EXCEPTION_MASKS; }

// One guest instruction between the guest's control word and the host's own, with the
// host's exception flags clear before it and read after it. Two x87 operations are slow
// and mostly needless: loading a control word (the guest's, masked, is mostly the
// host's own: then it is neither loaded nor put back) and clearing the flags (only when
// one is set; they are left as the instruction sets them, which no host code reads).
// AX holds the host's control word meanwhile.
#define ZEMBO_X87_AROUND(instruction)                                                              \
    "fnstcw %[saved]\n\tmovzwl %[saved], %%eax\n\tcmpw %[cw], %%ax\n\tje 1f\n\tfldcw %[cw]\n1:\n\t" \
    "fnstsw %[sw]\n\ttestb $0x3F, %[sw]\n\tjz 2f\n\tfnclex\n2:\n\t"                             \
    instruction "\n\tfnstsw %[sw]\n\t"                                                           \
    "cmpw %[cw], %%ax\n\tje 3f\n\tfldcw %[saved]\n3:"
#define ZEMBO_X87_CLOBBERS "eax", "cc"

// The operand shapes of the instructions below, each around one instruction: ST(0) with
// ST(1) as a second operand; ST(0) alone; ST(0) and ST(1) giving one result in place of
// both; ST(0) giving two; nothing giving one; ST(0) stored to `out`.
#define ZEMBO_X87_ST0_ST1(instruction) \
    asm volatile(ZEMBO_X87_AROUND(instruction) : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved) : "u"(b), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS)
#define ZEMBO_X87_ST0(instruction) \
    asm volatile(ZEMBO_X87_AROUND(instruction) : "+t"(x), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw) : ZEMBO_X87_CLOBBERS)
#define ZEMBO_X87_POPPING(instruction)                                                           \
    asm volatile(ZEMBO_X87_AROUND(instruction) : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) \
                 : "0"(x), "u"(y), [cw] "m"(cw) : "st(1)", ZEMBO_X87_CLOBBERS)
#define ZEMBO_X87_PUSHING(instruction)                                                                        \
    asm volatile(ZEMBO_X87_AROUND(instruction) : "=t"(top), "=u"(below), [sw] "=m"(sw), [saved] "=m"(saved) \
                 : "0"(x), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS)
#define ZEMBO_X87_LOAD(instruction) \
    asm volatile(ZEMBO_X87_AROUND(instruction) : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw) : ZEMBO_X87_CLOBBERS)
#define ZEMBO_X87_STORE(instruction)                                                               \
    asm volatile(ZEMBO_X87_AROUND(instruction) : [out] "=m"(out), [sw] "=m"(sw), [saved] "=m"(saved) \
                 : "t"(x), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS)

}  // namespace

HostResult host_binary(Binary op, long double a, long double b, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    switch (op) {
    case Binary::add: ZEMBO_X87_ST0_ST1("fadd %%st(1), %%st"); break;
    case Binary::subtract: ZEMBO_X87_ST0_ST1("fsub %%st(1), %%st"); break;
    case Binary::multiply: ZEMBO_X87_ST0_ST1("fmul %%st(1), %%st"); break;
    case Binary::divide: ZEMBO_X87_ST0_ST1("fdiv %%st(1), %%st"); break;
    case Binary::partial_remainder: ZEMBO_X87_ST0_ST1("fprem"); break;
    case Binary::ieee_remainder: ZEMBO_X87_ST0_ST1("fprem1"); break;
    case Binary::scale: ZEMBO_X87_ST0_ST1("fscale"); break;
    }
    return {a, sw};
}

HostResult host_remainder(Binary op, long double a, long double b, std::uint16_t control, std::uint16_t conditions)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    std::uint32_t environment[7];
    const auto c = static_cast<std::uint16_t>(conditions & fsw::CONDITIONS);
    // The host's environment with the guest's condition bits, operands in place.
#define ZEMBO_X87_CONDITIONS_FIRST(instruction)                                                              \
    asm volatile("fnstenv (%[env])\n\tandw $0xB8FF, 4(%[env])\n\torw %[c], 4(%[env])\n\tfldenv (%[env])\n\t" \
                 ZEMBO_X87_AROUND(instruction)                                                                 \
                 : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved)                                                 \
                 : "u"(b), [cw] "m"(cw), [env] "r"(environment), [c] "r"(c)                                    \
                 : "memory", ZEMBO_X87_CLOBBERS)
    if (op == Binary::ieee_remainder)
        ZEMBO_X87_CONDITIONS_FIRST("fprem1");
    else
        ZEMBO_X87_CONDITIONS_FIRST("fprem");
#undef ZEMBO_X87_CONDITIONS_FIRST
    return {a, sw};
}

HostResult host_unary(Unary op, long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    switch (op) {
    case Unary::square_root: ZEMBO_X87_ST0("fsqrt"); break;
    case Unary::sine: ZEMBO_X87_ST0("fsin"); break;
    case Unary::cosine: ZEMBO_X87_ST0("fcos"); break;
    case Unary::round_to_integer: ZEMBO_X87_ST0("frndint"); break;
    case Unary::two_to_x_minus_1: ZEMBO_X87_ST0("f2xm1"); break;
    }
    return {x, sw};
}

HostResult host_popping(Popping op, long double x, long double y, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    switch (op) {
    case Popping::arctangent: ZEMBO_X87_POPPING("fpatan"); break;
    case Popping::y_log2_x: ZEMBO_X87_POPPING("fyl2x"); break;
    case Popping::y_log2_x_plus_1: ZEMBO_X87_POPPING("fyl2xp1"); break;
    }
    return {r, sw};
}

HostPair host_pushing(Pushing op, long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    long double top = 0, below = 0;
    switch (op) {
    case Pushing::sine_cosine: ZEMBO_X87_PUSHING("fsincos"); break;
    case Pushing::partial_tangent: ZEMBO_X87_PUSHING("fptan"); break;
    case Pushing::extract: ZEMBO_X87_PUSHING("fxtract"); break;
    }
    return {top, below, sw};
}

std::uint16_t host_compare(long double a, long double b, bool quiet)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    if (quiet)
        asm volatile(ZEMBO_X87_AROUND("fucom %%st(1)")
                     : [sw] "=m"(sw), [saved] "=m"(saved) : "t"(a), "u"(b), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS);
    else
        asm volatile(ZEMBO_X87_AROUND("fcom %%st(1)")
                     : [sw] "=m"(sw), [saved] "=m"(saved) : "t"(a), "u"(b), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS);
    return sw;
}

std::uint16_t host_test(long double x)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    asm volatile(ZEMBO_X87_AROUND("ftst") : [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS);
    return sw;
}

std::uint16_t host_examine(long double x)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    asm volatile(ZEMBO_X87_AROUND("fxam") : [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS);
    return sw;
}

HostResult host_constant(Constant c, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    switch (c) {
    case Constant::one: ZEMBO_X87_LOAD("fld1"); break;
    case Constant::log2_ten: ZEMBO_X87_LOAD("fldl2t"); break;
    case Constant::log2_e: ZEMBO_X87_LOAD("fldl2e"); break;
    case Constant::pi: ZEMBO_X87_LOAD("fldpi"); break;
    case Constant::log10_two: ZEMBO_X87_LOAD("fldlg2"); break;
    case Constant::ln_two: ZEMBO_X87_LOAD("fldln2"); break;
    case Constant::zero: ZEMBO_X87_LOAD("fldz"); break;
    }
    return {r, sw};
}

// FLD m32real and m64real.
template <class Bits>
HostResult host_load(Bits bits)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    if constexpr (std::is_same_v<Bits, std::uint32_t>)
        asm volatile(ZEMBO_X87_AROUND("flds %[m]")
                     : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [m] "m"(bits), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS);
    else
        asm volatile(ZEMBO_X87_AROUND("fldl %[m]")
                     : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [m] "m"(bits), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS);
    return {r, sw};
}

template HostResult host_load(std::uint32_t);
template HostResult host_load(std::uint64_t);

HostResult host_load_bcd(const std::uint8_t (&bytes)[10])
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    asm volatile(ZEMBO_X87_AROUND("fbld %[m]")
                 : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [m] "m"(bytes), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS);
    return {r, sw};
}

// FST m32real and m64real, FIST m16int and m32int; there is no non-popping 64-bit FIST,
// so a copy of ST(0) is stored and popped.
template <class T>
HostStored<T> host_store(long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    T out = 0;
    if constexpr (std::is_same_v<T, std::uint32_t>)
        ZEMBO_X87_STORE("fsts %[out]");
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        ZEMBO_X87_STORE("fstl %[out]");
    else if constexpr (std::is_same_v<T, std::int16_t>)
        ZEMBO_X87_STORE("fists %[out]");
    else if constexpr (std::is_same_v<T, std::int32_t>)
        ZEMBO_X87_STORE("fistl %[out]");
    else
        ZEMBO_X87_STORE("fld %%st(0)\n\tfistpll %[out]");
    return {out, sw};
}

template HostStored<std::uint32_t> host_store(long double, std::uint16_t);
template HostStored<std::uint64_t> host_store(long double, std::uint16_t);
template HostStored<std::int16_t> host_store(long double, std::uint16_t);
template HostStored<std::int32_t> host_store(long double, std::uint16_t);
template HostStored<std::int64_t> host_store(long double, std::uint16_t);

// FBST has no non-popping form either.
std::uint16_t host_store_bcd(long double x, std::uint16_t control, std::uint8_t (&bytes)[10])
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    asm volatile(ZEMBO_X87_AROUND("fld %%st(0)\n\tfbstp %[out]")
                 : [out] "=m"(bytes), [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw) : ZEMBO_X87_CLOBBERS);
    return sw;
}
