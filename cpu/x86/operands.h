// Operand forms of the -x machine: memory in any segment with offsets that wrap at 64 KB,
// the 32-bit address forms, and the register named by the ModRM reg field looked up at
// run time (the r/m register is compiled in, as in the subset).
#pragma once

#include <cstdint>
#include <type_traits>

#include "cpu/engine/decoding.h"
#include "cpu/engine/flag_liveness.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/vga_window.h"
#include "cpu/x86/decoder.h"

// Any of the eight 32-bit registers by number, at run time.
inline Dword dword_register(const Live& s, unsigned n)
{
    return word_register(s, n) | (Dword{register_high[n]} << 16);
}

inline void set_dword_register(Live& s, unsigned n, Dword v)
{
    set_word_register(s, n, static_cast<Word>(v));
    register_high[n] = static_cast<Word>(v >> 16);
}

// The 16-bit forms: the offset wraps at 64 KB and the segment is the instruction's.
template <OperandWidth T, Address A>
struct Memory16 {
    using Value = T;
    struct Location {
        std::uint32_t linear;
    };
    static constexpr bool in_memory = true;
    static constexpr bool may_stop = false;
    static Location locate(const Op& op, const Live& s)
    {
        return {wrap_address(segment_base[op.seg] + (offset_of<A>(op, s) & 0xFFFF))};
    }
    static T read(Location at, const Op&, const Live&) { return load_pc<T>(at.linear); }
    static void write(Location at, const Op&, Live&, T v) { store_guest<T>(at.linear, v); }
};

// The 32-bit forms: base + index * scale + displacement. An offset above 0xFFFF faults
// on a real CPU; the handler checks it before the instruction runs.
template <OperandWidth T>
struct Memory32 {
    using Value = T;
    struct Location {
        std::uint32_t linear;
    };
    static constexpr bool in_memory = true;
    static constexpr bool may_stop = true;  // an offset past FFFF
    static Dword offset(const Op& op, const Live& s)
    {
        Dword sum = op.disp;
        if (op.base != NO_ADDRESS_REGISTER)
            sum += dword_register(s, op.base);
        if (op.index_reg != NO_ADDRESS_REGISTER)
            sum += dword_register(s, op.index_reg) * op.scale;
        return sum;
    }
    static Location locate(const Op& op, const Live& s) { return {wrap_address(segment_base[op.seg] + offset(op, s))}; }
    static T read(Location at, const Op&, const Live&) { return load_pc<T>(at.linear); }
    static void write(Location at, const Op&, Live&, T v) { store_guest<T>(at.linear, v); }
};

// Stops the run when a 32-bit address form goes past the segment's 64 KB.
__attribute__((preserve_most)) void offset_beyond_segment();

template <class Instruction, class Form>
struct CheckedOffset {
    static Flow execute(const Op& op, Live& s)
    {
        if (Form::offset(op, s) > 0xFFFF) [[unlikely]] {
            offset_beyond_segment();
            return Flow::stop_here;
        }
        if constexpr (std::is_void_v<decltype(Instruction::execute(op, s))>) {
            Instruction::execute(op, s);
            return Flow::next;
        } else {
            return Instruction::execute(op, s);
        }
    }
};

// An instruction whose r/m operand has the form Rm, checked when Rm's offset may pass
// the segment's end.
template <class Instruction, class Rm>
using PcInstruction = std::conditional_t<form_may_stop<Rm>(), CheckedOffset<Instruction, Rm>, Instruction>;

template <class Instruction, class Rm>
constexpr Handler pc_handler()
{
    return handler_of<PcInstruction<Instruction, Rm>>;
}

// The same, with what the instruction does with the flags noted for the block's decoder
// (flag_liveness.h).
template <class Instruction, class Rm>
Handler noted_pc_handler()
{
    return handler_for<PcInstruction<Instruction, Rm>>();
}

// The ModRM r/m operand of a decoded instruction as an operand form; the operation gets
// the address form's fields.
template <OperandWidth T, class Then>
inline Handler with_pc_rm(const x86::X86Instruction& insn, Op& op, Then then)
{
    if (!insn.memory_operand)
        return with_register<T, Field::rm>(insn.rm(), then);
    const x86::EffectiveAddress& a = insn.address;
    op.seg = static_cast<std::uint8_t>(a.segment);
    op.disp = static_cast<std::uint32_t>(a.displacement);
    if (a.address_size == 32) {
        op.base = a.base;
        op.index_reg = a.index;
        op.scale = a.scale;
        return then.template operator()<Memory32<T>>();
    }
    op.disp &= 0xFFFF;
    using R = std::uint8_t;
    constexpr R BX = 3, BP = 5, SI = 6, DI = 7, NONE = x86::NO_REGISTER;
    const R b = a.base, i = a.index;
    if (b == BX && i == SI) return then.template operator()<Memory16<T, Address::bx_si>>();
    if (b == BX && i == DI) return then.template operator()<Memory16<T, Address::bx_di>>();
    if (b == BP && i == SI) return then.template operator()<Memory16<T, Address::bp_si>>();
    if (b == BP && i == DI) return then.template operator()<Memory16<T, Address::bp_di>>();
    if (b == SI || (b == NONE && i == SI)) return then.template operator()<Memory16<T, Address::si>>();
    if (b == DI || (b == NONE && i == DI)) return then.template operator()<Memory16<T, Address::di>>();
    if (b == BP) return then.template operator()<Memory16<T, Address::bp>>();
    if (b == BX) return then.template operator()<Memory16<T, Address::bx>>();
    return then.template operator()<Memory16<T, Address::direct>>();
}

// The ModRM reg register, compiled in like the r/m register.
template <OperandWidth T, class Then>
inline Handler with_pc_reg(unsigned field, Op&, Then then)
{
    return with_register<T, Field::reg>(field, then);
}

// The operand width of a decoded instruction as a type.
template <class Then>
inline Handler with_width(unsigned bits, Then then)
{
    switch (bits) {
    case 8: return then.template operator()<Byte>();
    case 16: return then.template operator()<Word>();
    default: return then.template operator()<Dword>();
    }
}
