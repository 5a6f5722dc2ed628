/*
 * Runs guest x87 operations on the host's own FPU and returns each result with the status word
 * left behind. Asm constraints place operands in ST(0) and ST(1), and the macro below puts the
 * guest's control word in and the host's back around the instruction. Nothing is kept between
 * calls. In the returned word the exception flags and condition codes belong to the guest's
 * instruction, but the TOP field shows the host's stack.
 */
#include "machine/x87/host_x87.h"

#include "machine/x87/fpu_state.h"

namespace {

// The guest's rounding and precision control with every exception masked, so that the
// host never traps and every result is the masked response.
std::uint16_t masked(std::uint16_t control) { return control | fcw::EXCEPTION_MASKS; }

// One guest instruction between the guest's control word and the host's own, with the
// flags cleared before it and read after it; the host's flags are cleared again.
#define ZEMBO_X87_AROUND(instruction)                                                  \
    "fnstcw %[saved]\n\tfldcw %[cw]\n\tfnclex\n\t" instruction "\n\tfnstsw %[sw]\n\t" \
    "fnclex\n\tfldcw %[saved]"

}  // namespace

// The result replaces a in ST(0); b stays in ST(1), as none of these instructions pops. Order
// matters: a - b and a / b. Precision control narrows the four arithmetic results but not the
// remainders or the scale.
HostResult host_binary(Binary op, long double a, long double b, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    switch (op) {
    case Binary::add:
        asm volatile(ZEMBO_X87_AROUND("fadd %%st(1), %%st")
                     : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved) : "u"(b), [cw] "m"(cw));
        break;
    case Binary::subtract:
        asm volatile(ZEMBO_X87_AROUND("fsub %%st(1), %%st")
                     : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved) : "u"(b), [cw] "m"(cw));
        break;
    case Binary::multiply:
        asm volatile(ZEMBO_X87_AROUND("fmul %%st(1), %%st")
                     : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved) : "u"(b), [cw] "m"(cw));
        break;
    case Binary::divide:
        asm volatile(ZEMBO_X87_AROUND("fdiv %%st(1), %%st")
                     : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved) : "u"(b), [cw] "m"(cw));
        break;
    case Binary::partial_remainder:
        // One FPREM lowers the exponent gap by at most 63; C2 set in sw means a is only partly
        // reduced and another round is needed. The quotient is cut towards zero: 5 by 3 leaves 2.
        asm volatile(ZEMBO_X87_AROUND("fprem")
                     : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved) : "u"(b), [cw] "m"(cw));
        break;
    case Binary::ieee_remainder:
        // Here the quotient is rounded to nearest: 5 by 3 takes 2 and leaves -1.
        asm volatile(ZEMBO_X87_AROUND("fprem1")
                     : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved) : "u"(b), [cw] "m"(cw));
        break;
    case Binary::scale:
        // b is cut towards zero first: a = 3 and b = 2.7 give 3 * 4 = 12.
        asm volatile(ZEMBO_X87_AROUND("fscale")
                     : "+t"(a), [sw] "=m"(sw), [saved] "=m"(saved) : "u"(b), [cw] "m"(cw));
        break;
    }
    return {a, sw};
}

HostResult host_unary(Unary op, long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    switch (op) {
    case Unary::square_root:
        asm volatile(ZEMBO_X87_AROUND("fsqrt") : "+t"(x), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Unary::sine:
        // From 2^63 in magnitude, FSIN and FCOS leave x as it is and set C2, so sw must be read
        // before x is taken for a result.
        asm volatile(ZEMBO_X87_AROUND("fsin") : "+t"(x), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Unary::cosine:
        asm volatile(ZEMBO_X87_AROUND("fcos") : "+t"(x), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Unary::round_to_integer:
        // Rounding control decides: 2.5 becomes 2 to nearest and 3 upwards.
        asm volatile(ZEMBO_X87_AROUND("frndint") : "+t"(x), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Unary::two_to_x_minus_1:
        asm volatile(ZEMBO_X87_AROUND("f2xm1") : "+t"(x), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    }
    return {x, sw};
}

// Two operands go in and one is popped, so the result ends on top, where x was passed in. The
// st(1) clobber tells the compiler that y has left the stack; without it the compiler would
// miscount the depth.
HostResult host_popping(Popping op, long double x, long double y, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    switch (op) {
    case Popping::arctangent:
        // The angle of y / x, its quadrant taken from both signs: y = 1 and x = -1 give 3 pi / 4.
        asm volatile(ZEMBO_X87_AROUND("fpatan")
                     : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : "0"(x), "u"(y), [cw] "m"(cw) : "st(1)");
        break;
    case Popping::y_log2_x:
        // y = 2 and x = 8 give 2 * 3 = 6.
        asm volatile(ZEMBO_X87_AROUND("fyl2x")
                     : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : "0"(x), "u"(y), [cw] "m"(cw) : "st(1)");
        break;
    case Popping::y_log2_x_plus_1:
        asm volatile(ZEMBO_X87_AROUND("fyl2xp1")
                     : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : "0"(x), "u"(y), [cw] "m"(cw) : "st(1)");
        break;
    }
    return {r, sw};
}

// The first result replaces x and the second is pushed over it: FSINCOS leaves the cosine in top
// and the sine in below, FPTAN a 1 in top and the tangent in below.
HostPair host_pushing(Pushing op, long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    long double top = 0, below = 0;
    switch (op) {
    case Pushing::sine_cosine:
        asm volatile(ZEMBO_X87_AROUND("fsincos")
                     : "=t"(top), "=u"(below), [sw] "=m"(sw), [saved] "=m"(saved) : "0"(x), [cw] "m"(cw));
        break;
    case Pushing::partial_tangent:
        asm volatile(ZEMBO_X87_AROUND("fptan")
                     : "=t"(top), "=u"(below), [sw] "=m"(sw), [saved] "=m"(saved) : "0"(x), [cw] "m"(cw));
        break;
    case Pushing::extract:
        // 12 is 1.5 * 2^3, so top is 1.5 and below is 3. Zero gives minus infinity in below and
        // the zero-divide flag.
        asm volatile(ZEMBO_X87_AROUND("fxtract")
                     : "=t"(top), "=u"(below), [sw] "=m"(sw), [saved] "=m"(saved) : "0"(x), [cw] "m"(cw));
        break;
    }
    return {top, below, sw};
}

// The answer is in the condition codes: C0 for a < b, C3 for equal, none for a > b, and C0, C2 and
// C3 together for a NaN. Nothing is rounded, so no guest control word is needed. A quiet NaN
// raises the invalid flag with FCOM but not with FUCOM.
std::uint16_t host_compare(long double a, long double b, bool quiet)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    if (quiet)
        asm volatile(ZEMBO_X87_AROUND("fucom %%st(1)")
                     : [sw] "=m"(sw), [saved] "=m"(saved) : "t"(a), "u"(b), [cw] "m"(cw));
    else
        asm volatile(ZEMBO_X87_AROUND("fcom %%st(1)")
                     : [sw] "=m"(sw), [saved] "=m"(saved) : "t"(a), "u"(b), [cw] "m"(cw));
    return sw;
}

// Compares x with zero, using the same codes as host_compare; -0 counts as equal and a NaN raises
// the invalid flag.
std::uint16_t host_test(long double x)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    asm volatile(ZEMBO_X87_AROUND("ftst") : [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw));
    return sw;
}

// C1 is the sign and C3, C2, C0 the class: minus infinity sets C2, C0 and C1, while +0 sets C3
// alone. FXAM raises no exception, even for a signalling NaN.
std::uint16_t host_examine(long double x)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    asm volatile(ZEMBO_X87_AROUND("fxam") : [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw));
    return sw;
}

// The guest's rounding control picks the last bit of the irrational constants, which is why it is
// passed in; this rounding sets no inexact flag.
HostResult host_constant(Constant c, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    switch (c) {
    case Constant::one:
        asm volatile(ZEMBO_X87_AROUND("fld1") : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Constant::log2_ten:
        asm volatile(ZEMBO_X87_AROUND("fldl2t") : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Constant::log2_e:
        asm volatile(ZEMBO_X87_AROUND("fldl2e") : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Constant::pi:
        asm volatile(ZEMBO_X87_AROUND("fldpi") : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Constant::log10_two:
        asm volatile(ZEMBO_X87_AROUND("fldlg2") : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Constant::ln_two:
        asm volatile(ZEMBO_X87_AROUND("fldln2") : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    case Constant::zero:
        asm volatile(ZEMBO_X87_AROUND("fldz") : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [cw] "m"(cw));
        break;
    }
    return {r, sw};
}

// Raw bits are taken because passing a float could already quiet a signalling NaN. Widening is
// exact, so the guest's rounding has no say; sw can still report a denormal or a signalling NaN.
HostResult host_load_real32(std::uint32_t bits)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    asm volatile(ZEMBO_X87_AROUND("flds %[m]")
                 : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [m] "m"(bits), [cw] "m"(cw));
    return {r, sw};
}

HostResult host_load_real64(std::uint64_t bits)
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    asm volatile(ZEMBO_X87_AROUND("fldl %[m]")
                 : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [m] "m"(bits), [cw] "m"(cw));
    return {r, sw};
}

// Eighteen decimal digits stay below 2^60, so the 64-bit significand holds them without rounding.
HostResult host_load_bcd(const std::uint8_t (&bytes)[10])
{
    const std::uint16_t cw = fcw::AFTER_INIT;
    std::uint16_t sw = 0, saved = 0;
    long double r = 0;
    asm volatile(ZEMBO_X87_AROUND("fbld %[m]")
                 : "=t"(r), [sw] "=m"(sw), [saved] "=m"(saved) : [m] "m"(bytes), [cw] "m"(cw));
    return {r, sw};
}

// Rounds to 24 significant bits by the guest's rounding control; sw reports overflow, underflow
// and inexact. FST does not pop, so x is a plain input.
HostStored<std::uint32_t> host_store_real32(long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    std::uint32_t out = 0;
    asm volatile(ZEMBO_X87_AROUND("fsts %[out]")
                 : [out] "=m"(out), [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw));
    return {out, sw};
}

HostStored<std::uint64_t> host_store_real64(long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    std::uint64_t out = 0;
    asm volatile(ZEMBO_X87_AROUND("fstl %[out]")
                 : [out] "=m"(out), [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw));
    return {out, sw};
}

// A NaN, or a value out of range once rounded, stores 0x8000 with the invalid flag: 40000 comes
// back as -32768.
HostStored<std::int16_t> host_store_int16(long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    std::int16_t out = 0;
    asm volatile(ZEMBO_X87_AROUND("fists %[out]")
                 : [out] "=m"(out), [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw));
    return {out, sw};
}

// 0x80000000 is both the out-of-range answer and the true result for -2^31; only the invalid flag
// tells them apart.
HostStored<std::int32_t> host_store_int32(long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    std::int32_t out = 0;
    asm volatile(ZEMBO_X87_AROUND("fistl %[out]")
                 : [out] "=m"(out), [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw));
    return {out, sw};
}

// There is no non-popping 64-bit FIST nor FBST: a copy of ST(0) is stored and popped.
HostStored<std::int64_t> host_store_int64(long double x, std::uint16_t control)
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    std::int64_t out = 0;
    // The push and the pop cancel out, leaving the stack depth the compiler expects.
    asm volatile(ZEMBO_X87_AROUND("fld %%st(0)\n\tfistpll %[out]")
                 : [out] "=m"(out), [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw));
    return {out, sw};
}

// Rounds to an integer by the guest's control first. A magnitude of 10^18 or more needs a
// nineteenth digit, so it sets the invalid flag and stores the packed BCD indefinite.
std::uint16_t host_store_bcd(long double x, std::uint16_t control, std::uint8_t (&bytes)[10])
{
    const std::uint16_t cw = masked(control);
    std::uint16_t sw = 0, saved = 0;
    asm volatile(ZEMBO_X87_AROUND("fld %%st(0)\n\tfbstp %[out]")
                 : [out] "=m"(bytes), [sw] "=m"(sw), [saved] "=m"(saved) : "t"(x), [cw] "m"(cw));
    return sw;
}
