/*
 * Converts register values to and from their bit layout, classifies them for the tag word, and
 * applies the stack rules. Push, pop and the presence checks work relative to TOP in the status
 * word, and report faults through stack_fault, which raises the sticky flags.
 */
#include "cpu/x87/fpu_state.h"

#include <cstring>

Extended to_extended(long double value)
{
    // Only ten bytes of a long double carry the value; any others are padding and are not copied.
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value, 10);
    Extended e{};
    std::memcpy(&e.significand, bytes, 8);
    std::memcpy(&e.sign_exponent, bytes + 8, 2);
    return e;
}

long double from_extended(Extended bits)
{
    long double value = 0;
    std::memcpy(&value, &bits.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &bits.sign_exponent, 2);
    return value;
}

long double indefinite() { return from_extended({0xC000000000000000u, 0xFFFF}); }

Tag tag_for(long double value)
{
    const Extended e = to_extended(value);
    const unsigned exponent = e.sign_exponent & 0x7FFF;
    // A zero exponent with a nonzero significand is a denormal, hence special. 1.0 has exponent
    // 0x3FFF and its integer bit set, hence valid.
    if (exponent == 0)
        return e.significand == 0 ? Tag::zero : Tag::special;
    // Unnormals (integer bit clear) are special too, like NaNs and infinities.
    if (exponent == 0x7FFF || (e.significand >> 63) == 0)
        return Tag::special;
    return Tag::valid;
}

void raise_exceptions(FpuState& s, std::uint16_t flags)
{
    s.status |= flags & (fsw::EXCEPTIONS | fsw::SF);
    // Mask bits sit at the same positions as their flags, so the inverted control word selects the
    // unmasked ones. The test covers earlier sticky flags too, not just the new ones.
    if (s.status & ~s.control & fsw::EXCEPTIONS)
        s.status |= fsw::ES | fsw::B;
}

void stack_fault(FpuState& s, bool overflow)
{
    raise_exceptions(s, fsw::IE | fsw::SF);
    set_condition(s, fsw::C1, overflow);
}

void fpu_push(FpuState& s, long double value)
{
    // TOP moves even when the push overflows; from 0 it wraps to 7.
    set_fpu_top(s, fpu_top(s) - 1);
    if (st_empty(s, 0)) {
        set_condition(s, fsw::C1, false);
        set_st(s, 0, value);
    } else {
        stack_fault(s, true);
        set_st(s, 0, indefinite());
    }
}

void fpu_pop(FpuState& s)
{
    // The tag is changed first, because physical_index depends on TOP.
    set_physical_tag(s, physical_index(s, 0), Tag::empty);
    set_fpu_top(s, fpu_top(s) + 1);
}

bool present(FpuState& s, unsigned i)
{
    if (!st_empty(s, i))
        return true;
    stack_fault(s, false);
    return false;
}

bool present(FpuState& s, unsigned i, unsigned j)
{
    if (!st_empty(s, i) && !st_empty(s, j))
        return true;
    stack_fault(s, false);
    return false;
}

bool present_else_indefinite(FpuState& s, unsigned i, unsigned j, unsigned destination)
{
    if (present(s, i, j))
        return true;
    set_st(s, destination, indefinite());
    return false;
}

void fpu_init(FpuState& s)
{
    s.control = fcw::AFTER_INIT;
    s.status = 0;
    s.tags = 0xFFFF;
    s.instruction_pointer = 0;
    s.last_opcode = 0;
    s.operand_pointer = 0;
}
