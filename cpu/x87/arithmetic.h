// FADD, FMUL, FSUB, FSUBR, FDIV, FDIVR in all their forms: ST(0) with a real or
// integer memory operand, ST(0) with ST(i), ST(i) with ST(0), and the popping forms.
//
// Handlers (the family's table of contents):
//   arith_st0_memory<Op, Format>   D8, DA, DC, DE memory forms   ST(0) <- ST(0) op m
//   arith_st0_sti<Op>              D8 register forms             ST(0) <- ST(0) op ST(i)
//   arith_sti_st0<Op, Pop>         DC, DE register forms         ST(i) <- ST(i) op ST(0)
#pragma once

#include "cpu/x87/forms.h"

// Each operation is the host operation and whether the instruction's destination is its
// right-hand operand (the reversed forms).
template <Binary Operation, bool Reversed>
struct Arithmetic {
    static long double apply(FpuState& s, long double destination, long double source)
    {
        const HostResult r = Reversed ? host_binary(Operation, source, destination, s.control)
                                      : host_binary(Operation, destination, source, s.control);
        absorb(s, r.status, fsw::C1);
        return r.value;
    }
};

using Fadd = Arithmetic<Binary::add, false>;
using Fmul = Arithmetic<Binary::multiply, false>;
using Fsub = Arithmetic<Binary::subtract, false>;
using Fsubr = Arithmetic<Binary::subtract, true>;
using Fdiv = Arithmetic<Binary::divide, false>;
using Fdivr = Arithmetic<Binary::divide, true>;

template <class Op>
inline void arith_registers(FpuState& s, unsigned destination, unsigned source, bool pop)
{
    if (present_else_indefinite(s, destination, source, destination))
        set_st(s, destination, Op::apply(s, st(s, destination), st(s, source)));
    if (pop)
        fpu_pop(s);
}

template <class Op, class Format>
inline void arith_st0_memory(X87Context& c)
{
    FpuState& s = c.fpu;
    const HostResult m = Format::load(c.memory, c.address);
    if (!present_else_indefinite(s, 0, 0, 0))
        return;
    absorb(s, m.status, 0);
    set_st(s, 0, Op::apply(s, st(s, 0), m.value));
}

template <class Op>
inline void arith_st0_sti(X87Context& c) { arith_registers<Op>(c.fpu, 0, c.sti(), false); }

template <class Op, bool Pop>
inline void arith_sti_st0(X87Context& c) { arith_registers<Op>(c.fpu, c.sti(), 0, Pop); }
