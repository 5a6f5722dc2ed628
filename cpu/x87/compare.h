// FCOM, FCOMP, FCOMPP, FUCOM, FUCOMP, FUCOMPP, FICOM, FICOMP, FTST and FXAM: the
// condition codes C3 C2 C0 = 000 greater, 001 less, 100 equal, 111 unordered; C1 = 0.
//
// Handlers:
//   compare_memory<Format, Pops>   D8, DA, DC, DE memory forms
//   compare_sti<Quiet, Pops>       ST(0) with ST(i); FCOMPP and FUCOMPP are ST(1), two pops
//   test_st0                       FTST
//   examine_st0                    FXAM
#pragma once

#include "cpu/x87/forms.h"

// An empty operand compares as unordered, the masked response to the stack underflow.
inline void compare_unordered(FpuState& s)
{
    set_conditions(s, fsw::CONDITIONS, fsw::C0 | fsw::C2 | fsw::C3);
}

inline void pop_times(FpuState& s, unsigned pops)
{
    for (unsigned i = 0; i < pops; ++i)
        fpu_pop(s);
}

template <class Format, unsigned Pops>
inline void compare_memory(X87Context& c)
{
    FpuState& s = c.fpu;
    const HostResult m = Format::load(c.memory, c.address);
    if (present(s, 0)) {
        absorb(s, m.status, 0);
        absorb(s, host_compare(st(s, 0), m.value, false), fsw::CONDITIONS);
    } else {
        compare_unordered(s);
    }
    pop_times(s, Pops);
}

template <bool Quiet, unsigned Pops>
inline void compare_sti(X87Context& c)
{
    FpuState& s = c.fpu;
    if (present(s, 0, c.sti()))
        absorb(s, host_compare(st(s, 0), st(s, c.sti()), Quiet), fsw::CONDITIONS);
    else
        compare_unordered(s);
    pop_times(s, Pops);
}

inline void test_st0(X87Context& c)
{
    FpuState& s = c.fpu;
    if (present(s, 0))
        absorb(s, host_test(st(s, 0)), fsw::CONDITIONS);
    else
        compare_unordered(s);
}

// An empty register is its own class (C3 C2 C0 = 101); C1 is the sign bit either way.
inline void examine_st0(X87Context& c)
{
    FpuState& s = c.fpu;
    const std::uint16_t host = host_examine(st(s, 0));
    if (st_empty(s, 0))
        set_conditions(s, fsw::CONDITIONS, static_cast<std::uint16_t>(fsw::C3 | fsw::C0 | (host & fsw::C1)));
    else
        set_conditions(s, fsw::CONDITIONS, host);
}
