/*
 * Chooses, while an instruction is decoded, the handler that will push or pop its operand, by the
 * operand's kind and size. The handlers all move data through pc_push and pc_pop, which step SP
 * and reach memory at SS:SP. What a handler needs later, a segment's number or an extended
 * immediate, is left in op.imm by the choosing function. FLAGS take the same path, the low word
 * built from and loaded into the lazy flags, the bits above it kept in ext.eflags_high.
 */
#include "cpu/x86/stack.h"

#include "cpu/x86/families.h"

namespace {

using x86::X86Instruction;

template <class Form>
struct Push {
    static void execute(const Op& op, Live& s)
    {
        using T = typename Form::Value;
        // The operand is read in full before pc_push lowers SP, so an operand that depends on SP
        // sees the old value.
        pc_push<T>(s, Form::read(Form::locate(op, s), op, s));
    }
};

// PUSH SP pushes SP as it was before the push, on a 286 and later.
template <OperandWidth T>
struct PushStackPointer {
    static void execute(const Op&, Live& s)
    {
        const T value = std::is_same_v<T, Dword> ? dword_register(s, reg::SP) : word_register<reg::SP>(s);
        pc_push<T>(s, value);
    }
};

// POP r/m: the destination's address is formed with SP already raised, as a CPU does.
template <class Form>
struct Pop {
    static void execute(const Op& op, Live& s)
    {
        using T = typename Form::Value;
        const T value = pc_pop<T>(s);
        Form::write(Form::locate(op, s), op, s, value);
    }
};

template <OperandWidth T>
struct PushSegment {
    static void execute(const Op& op, Live& s) { pc_push<T>(s, *segment_register_at[op.imm]); }
};

template <OperandWidth T>
struct PopSegment {
    // A 32-bit pop raises SP by 4 but only the low word reaches the register: 1234ABCDh loads
    // ABCDh.
    static void execute(const Op& op, Live& s) { set_segment(op.imm, static_cast<Word>(pc_pop<T>(s))); }
};

template <OperandWidth T>
struct PushFlags {
    static void execute(const Op&, Live& s)
    {
        // 0024h in the high word is bits 2 and 5, which the shift puts at 18 and 21.
        if constexpr (std::is_same_v<T, Dword>)
            pc_push<Dword>(s, pc_flags_word(s) | (static_cast<Dword>(ext.eflags_high & 0x0024) << 16));
        else
            pc_push<Word>(s, pc_flags_word(s));
    }
};

// POPFD keeps AC and ID (bits 18 and 21), so a guest can see that CPUID exists.
template <OperandWidth T>
struct PopFlags {
    static void execute(const Op&, Live& s)
    {
        const T value = pc_pop<T>(s);
        // A 16-bit POPF brings no high word, so AC and ID stay as they were.
        if constexpr (std::is_same_v<T, Dword>)
            ext.eflags_high = static_cast<Word>((value >> 16) & 0x0024);
        set_pc_flags_word(s, static_cast<Word>(value));
    }
};

x86::Operand first(const X86Instruction& insn) { return insn.entry.operands[0]; }

// Relies on the segment operands standing together in the enum, from ES to GS.
bool is_segment(x86::Operand o) { return o >= x86::Operand::ES && o <= x86::Operand::GS; }

// ES gives 0. Call it only after is_segment, since an operand before ES would wrap to a huge
// number; the result indexes segment_register_at.
unsigned segment_number(x86::Operand o)
{
    return static_cast<unsigned>(o) - static_cast<unsigned>(x86::Operand::ES);
}

}  // namespace

Handler pc_push_handler(const X86Instruction& insn, Op& op)
{
    const x86::Operand o = first(insn);
    // The stack takes no single bytes, so a size of 8 is handled as 16. Without this such a push
    // would end in the null handler below.
    return with_width(insn.operand_size == 8 ? 16 : insn.operand_size, [&]<class T>() -> Handler {
        if constexpr (std::is_same_v<T, Byte>) {
            return nullptr;
        } else {
            if (is_segment(o)) {
                op.imm = segment_number(o);
                return handler_of<PushSegment<T>>;
            }
            if (pc_kind::is_i(o)) {
                // A byte immediate is sign-extended to the pushed width: FEh becomes FFFEh or
                // FFFFFFFEh. The cast through int8_t does it, and wider immediates are only cut to
                // T.
                op.imm = insn.entry.operands[0] == x86::Operand::Ibs || insn.immediate.size == 1
                             ? static_cast<T>(static_cast<std::int32_t>(static_cast<std::int8_t>(insn.immediate.value)))
                             : static_cast<T>(insn.immediate.value);
                return handler_of<Push<ImmediateOperand<T>>>;
            }
            // The low three opcode bits name a register only in this operand kind, so the kind is
            // tested first: 54h & 7 = 4, which is SP.
            if (pc_kind::is_z(o) && (insn.opcode & 7) == reg::SP)
                return handler_of<PushStackPointer<T>>;
            return one_operand_handler<T, Push>(insn, op);
        }
    });
}

// Needs no special case for POP SP: Pop writes the value after pc_pop has raised SP, so the popped
// value is what remains.
Handler pc_pop_handler(const X86Instruction& insn, Op& op)
{
    const x86::Operand o = first(insn);
    return with_width(insn.operand_size == 8 ? 16 : insn.operand_size, [&]<class T>() -> Handler {
        if constexpr (std::is_same_v<T, Byte>) {
            return nullptr;
        } else {
            if (is_segment(o)) {
                op.imm = segment_number(o);
                return handler_of<PopSegment<T>>;
            }
            return one_operand_handler<T, Pop>(insn, op);
        }
    });
}

Handler pc_pushf_handler(const X86Instruction& insn)
{
    return insn.operand_size == 32 ? handler_of<PushFlags<Dword>> : handler_of<PushFlags<Word>>;
}

Handler pc_popf_handler(const X86Instruction& insn)
{
    return insn.operand_size == 32 ? handler_of<PopFlags<Dword>> : handler_of<PopFlags<Word>>;
}
