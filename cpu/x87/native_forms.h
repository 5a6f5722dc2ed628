// The x87 forms that run as themselves on the host's x87 while it holds the guest's state
// (host_stack.h), and what each needs of the stack. The others, and these whenever a
// register they read is empty or a push would find ST(7) full, go through the form's
// handler on FpuState: a stack fault's masked response is then the handler's own.
//
// A form is here when the host instruction does exactly what its handler does with the
// host's help: the same instruction on the same operands under the same control word.
// FSINCOS and FPTAN are here while no register holds an unnormal (x87_unnormals).
// Left out: the aliases; FFREE and FFREEP (the host leaves C0-C3 undefined); FPREM and FPREM1 (of a NaN the host leaves C0 and C3 as they were,
// which the handler sets up on the host first); the extended-real and BCD transfers; the
// control instructions but FNSTSW, FNSTCW and FLDCW.
#pragma once

#include <cstdint>

// Off, every form is decoded to its handler on FpuState: the reference that the native
// forms are checked against. Taken when a block is decoded.
inline bool native_x87_forms = true;

// What a native form does with memory: nothing, a load of its operand (an integer, or a
// real whose NaNs, infinities and denormals take the handler, which loads them before the
// operation), a store
// of ST(0), or one of the two control words stored.
enum class X87Access : std::uint8_t {
    none,
    load_integer,
    load_real,
    load_value,
    store,
    status_word,
    control_word,
    load_control_word,
};

struct NativeX87 {
    bool native = false;
    std::uint8_t reads = 0;  // bit i: ST(i) must hold a value
    bool pushes = false;     // ST(7) must be empty; TOP moves down
    std::uint8_t pops = 0;
    std::uint8_t fills = 0;   // bit i: ST(i) (before the pops) holds a value afterwards
    std::int8_t rotates = 0;  // FINCSTP (+1) and FDECSTP (-1) move TOP alone
    // FSINCOS and FPTAN: out of range they push nothing and set C2; their handlers tell
    // the range from the exponent alone, which an unnormal's host outcome does not follow.
    bool trigonometric = false;
    X87Access access = X87Access::none;
    std::uint8_t bytes = 0;  // the memory operand's size
};

namespace native_x87_detail {

constexpr NativeX87 shape(std::uint8_t reads, bool pushes = false, std::uint8_t pops = 0, std::uint8_t fills = 0)
{
    NativeX87 n;
    n.native = true;
    n.reads = reads;
    n.pushes = pushes;
    n.pops = pops;
    n.fills = fills;
    return n;
}

constexpr NativeX87 with_memory(NativeX87 n, X87Access access, std::uint8_t bytes)
{
    n.access = access;
    n.bytes = bytes;
    return n;
}

constexpr NativeX87 registers(std::uint8_t opcode, std::uint8_t modrm)
{
    const unsigned reg = (modrm >> 3) & 7u, i = modrm & 7u;
    const auto sti = static_cast<std::uint8_t>(1u << i);
    const auto st0_sti = static_cast<std::uint8_t>(1u | sti);
    switch (opcode) {
    case 0xD8:
        // FADD FMUL FCOM FCOMP FSUB FSUBR FDIV FDIVR ST(0), ST(i)
        return shape(st0_sti, false, reg == 3 ? 1 : 0);
    case 0xD9:
        if (reg == 0)
            return shape(sti, true);  // FLD ST(i)
        if (reg == 1)
            return shape(st0_sti);  // FXCH
        switch (modrm) {
        case 0xD0: return shape(0);                                               // FNOP
        case 0xE0: case 0xE1: case 0xE4: case 0xE5: return shape(1);              // FCHS FABS FTST FXAM
        case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: return shape(0, true);  // constants
        case 0xF0: case 0xFA: case 0xFC: case 0xFE: case 0xFF: return shape(1);  // F2XM1 FSQRT FRNDINT FSIN FCOS
        case 0xF1: case 0xF3: case 0xF9: return shape(3, false, 1);              // FYL2X FPATAN FYL2XP1
        case 0xF4: return shape(1, true);                                         // FXTRACT
        case 0xF2: case 0xFB: { NativeX87 n = shape(1, true); n.trigonometric = true; return n; }  // FPTAN FSINCOS
        case 0xFD: return shape(3);                                               // FSCALE
        case 0xF6: { NativeX87 n = shape(0); n.rotates = -1; return n; }          // FDECSTP
        case 0xF7: { NativeX87 n = shape(0); n.rotates = 1; return n; }           // FINCSTP
        default: return {};
        }
    case 0xDA:
        return modrm == 0xE9 ? shape(3, false, 2) : NativeX87{};  // FUCOMPP
    case 0xDC:
        // FADD FMUL FSUBR FSUB FDIVR FDIV ST(i), ST(0); 2 and 3 are aliases
        return reg == 2 || reg == 3 ? NativeX87{} : shape(st0_sti);
    case 0xDD:
        if (reg == 2 || reg == 3)
            return shape(1, false, reg == 3 ? 1 : 0, sti);  // FST FSTP ST(i)
        if (reg == 4 || reg == 5)
            return shape(st0_sti, false, reg == 5 ? 1 : 0);  // FUCOM FUCOMP
        return {};
    case 0xDE:
        if (modrm == 0xD9)
            return shape(3, false, 2);  // FCOMPP
        return reg == 2 || reg == 3 ? NativeX87{} : shape(st0_sti, false, 1);  // the popping arithmetic
    case 0xDF:
        return modrm == 0xE0 ? with_memory(shape(0), X87Access::status_word, 0) : NativeX87{};  // FNSTSW AX
    default: return {};
    }
}

constexpr NativeX87 memory(std::uint8_t opcode, unsigned reg)
{
    // The arithmetic and compare rows of D8, DA, DC, DE: reg 3 (FCOMP, FICOMP) pops.
    const bool real = opcode == 0xD8 || opcode == 0xDC;
    const std::uint8_t arith_bytes = opcode == 0xD8 || opcode == 0xDA ? 4 : opcode == 0xDC ? 8 : 2;
    switch (opcode) {
    case 0xD8: case 0xDA: case 0xDC: case 0xDE:
        return with_memory(shape(1, false, reg == 3 ? 1 : 0), real ? X87Access::load_real : X87Access::load_integer,
                           arith_bytes);
    case 0xD9:
        if (reg == 0) return with_memory(shape(0, true), X87Access::load_value, 4);          // FLD m32real
        if (reg == 2 || reg == 3) return with_memory(shape(1, false, reg == 3 ? 1 : 0), X87Access::store, 4);
        if (reg == 5) return with_memory(shape(0), X87Access::load_control_word, 2);         // FLDCW
        if (reg == 7) return with_memory(shape(0), X87Access::control_word, 2);              // FNSTCW
        return {};
    case 0xDB:
        if (reg == 0) return with_memory(shape(0, true), X87Access::load_value, 4);          // FILD m32int
        if (reg == 2 || reg == 3) return with_memory(shape(1, false, reg == 3 ? 1 : 0), X87Access::store, 4);
        return {};
    case 0xDD:
        if (reg == 0) return with_memory(shape(0, true), X87Access::load_value, 8);          // FLD m64real
        if (reg == 2 || reg == 3) return with_memory(shape(1, false, reg == 3 ? 1 : 0), X87Access::store, 8);
        if (reg == 7) return with_memory(shape(0), X87Access::status_word, 2);               // FNSTSW m16
        return {};
    case 0xDF:
        if (reg == 0) return with_memory(shape(0, true), X87Access::load_value, 2);          // FILD m16int
        if (reg == 5) return with_memory(shape(0, true), X87Access::load_value, 8);          // FILD m64int
        if (reg == 2 || reg == 3) return with_memory(shape(1, false, reg == 3 ? 1 : 0), X87Access::store, 2);
        if (reg == 7) return with_memory(shape(1, false, 1), X87Access::store, 8);           // FISTP m64int
        return {};
    default: return {};
    }
}

}  // namespace native_x87_detail

// The native shape of (opcode, modrm): a register form for mod 3, else the memory form
// of its reg field.
constexpr NativeX87 native_x87(std::uint8_t opcode, std::uint8_t modrm)
{
    return modrm >= 0xC0 ? native_x87_detail::registers(opcode, modrm)
                         : native_x87_detail::memory(opcode, (modrm >> 3) & 7u);
}
