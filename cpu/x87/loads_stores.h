// Data transfer: FLD, FILD, FBLD, the constants, FST, FSTP, FIST, FISTP, FBSTP, FXCH.
//
// Handlers:
//   load_memory<Format>          FLD m32/m64/m80real, FILD m16/m32/m64int, FBLD
//   load_sti                     FLD ST(i)
//   load_constant<Constant>      FLD1, FLDL2T, FLDL2E, FLDPI, FLDLG2, FLDLN2, FLDZ
//   store_memory<Format, Pop>    FST(P) m32/m64/m80real, FIST(P) m16/m32/m64int, FBSTP
//   store_sti<Pop>               FST ST(i), FSTP ST(i)
//   exchange_sti                 FXCH ST(i)
#pragma once

#include "cpu/x87/forms.h"

template <class Format>
inline void load_memory(X87Context& c)
{
    const HostResult m = Format::load(c.memory, c.address);
    absorb(c.fpu, m.status, 0);
    fpu_push(c.fpu, m.value);
}

// ST(i) is read before the push, so FLD ST(0) duplicates the top.
inline void load_sti(X87Context& c)
{
    FpuState& s = c.fpu;
    const long double value = present(s, c.sti()) ? st(s, c.sti()) : indefinite();
    fpu_push(s, value);
}

// The constants are rounded by the rounding control, as on the 387 and later.
template <Constant Which>
inline void load_constant(X87Context& c)
{
    const HostResult r = host_constant(Which, c.fpu.control);
    absorb(c.fpu, r.status, 0);
    fpu_push(c.fpu, r.value);
}

// An empty ST(0) stores the indefinite in the memory format (the integer indefinite
// 0x8000... for FIST) after the stack underflow.
template <class Format, bool Pop>
inline void store_memory(X87Context& c)
{
    FpuState& s = c.fpu;
    if (present(s, 0)) {
        absorb(s, Format::store(c.memory, c.address, st(s, 0), s.control), fsw::C1);
    } else {
        // The stored indefinite raises IE again; C1 keeps the underflow's 0.
        absorb(s, Format::store(c.memory, c.address, indefinite(), s.control), 0);
    }
    if (Pop)
        fpu_pop(s);
}

template <bool Pop>
inline void store_sti(X87Context& c)
{
    FpuState& s = c.fpu;
    if (present(s, 0)) {
        set_condition(s, fsw::C1, false);
        set_st(s, c.sti(), st(s, 0));
    } else {
        set_st(s, c.sti(), indefinite());
    }
    if (Pop)
        fpu_pop(s);
}

// An empty register takes part as the indefinite, after the stack underflow.
inline void exchange_sti(X87Context& c)
{
    FpuState& s = c.fpu;
    const unsigned i = c.sti();
    if (present(s, 0, i))
        set_condition(s, fsw::C1, false);
    const long double top = st_empty(s, 0) ? indefinite() : st(s, 0);
    const long double other = st_empty(s, i) ? indefinite() : st(s, i);
    set_st(s, 0, other);
    set_st(s, i, top);
}
