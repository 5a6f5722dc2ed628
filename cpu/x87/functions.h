// The D9 E0-FF group: sign operations, square root, rounding, the transcendental
// functions, FSCALE and the partial remainders.
//
// Handlers:
//   change_sign, absolute_value       FCHS, FABS
//   unary_st0<Unary, Conditions>      FSQRT, FRNDINT, F2XM1, FSIN, FCOS
//   binary_st0_st1<Binary, Cond.>     FSCALE, FPREM, FPREM1 (result in ST(0))
//   popping_st1<Popping>              FPATAN, FYL2X, FYL2XP1 (result in ST(1), then pop)
//   pushing_st0<Pushing, Cond.>       FSINCOS, FPTAN, FXTRACT (two results)
#pragma once

#include "cpu/x87/forms.h"

template <bool Toggle>
inline void sign_operation(X87Context& c)
{
    FpuState& s = c.fpu;
    if (!present_else_indefinite(s, 0, 0, 0))
        return;
    Extended e = to_extended(st(s, 0));
    e.sign_exponent = static_cast<std::uint16_t>(Toggle ? e.sign_exponent ^ 0x8000u : e.sign_exponent & 0x7FFFu);
    set_condition(s, fsw::C1, false);
    set_st(s, 0, from_extended(e));
}

inline void change_sign(X87Context& c) { sign_operation<true>(c); }
inline void absolute_value(X87Context& c) { sign_operation<false>(c); }

template <Unary Operation, std::uint16_t Conditions>
inline void unary_st0(X87Context& c)
{
    FpuState& s = c.fpu;
    if (!present_else_indefinite(s, 0, 0, 0))
        return;
    const HostResult r = host_unary(Operation, st(s, 0), s.control);
    absorb(s, r.status, Conditions);
    set_st(s, 0, r.value);
}

template <Binary Operation, std::uint16_t Conditions>
inline void binary_st0_st1(X87Context& c)
{
    FpuState& s = c.fpu;
    if (!present_else_indefinite(s, 0, 1, 0))
        return;
    const HostResult r = Operation == Binary::scale ? host_binary(Operation, st(s, 0), st(s, 1), s.control)
                                                    : host_remainder(Operation, st(s, 0), st(s, 1), s.control, s.status);
    absorb(s, r.status, Conditions);
    set_st(s, 0, r.value);
}

template <Popping Operation>
inline void popping_st1(X87Context& c)
{
    FpuState& s = c.fpu;
    if (present_else_indefinite(s, 0, 1, 1)) {
        const HostResult r = host_popping(Operation, st(s, 0), st(s, 1), s.control);
        absorb(s, r.status, fsw::C1);
        set_st(s, 1, r.value);
    }
    fpu_pop(s);
}

// |x| >= 2^63 is out of FSIN's, FCOS's, FSINCOS's and FPTAN's range: C2 is set and the
// stack is left as it was.
bool out_of_trigonometric_range(long double x);

template <Pushing Operation, std::uint16_t Conditions>
inline void pushing_st0(X87Context& c)
{
    FpuState& s = c.fpu;
    if (!present_else_indefinite(s, 0, 0, 0)) {
        fpu_push(s, indefinite());
        return;
    }
    if (Operation != Pushing::extract && out_of_trigonometric_range(st(s, 0))) {
        set_condition(s, fsw::C2, true);
        return;
    }
    const HostPair r = host_pushing(Operation, st(s, 0), s.control);
    absorb(s, r.status, Conditions & ~fsw::C1);
    const bool room = st_empty(s, 7);
    set_st(s, 0, r.st1);
    fpu_push(s, r.st0);
    if (room)
        set_conditions(s, Conditions & fsw::C1, r.status);
}
