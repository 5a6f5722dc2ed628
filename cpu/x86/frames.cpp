// The -x machine's stack frames and pointers: PUSHA/POPA (PUSHAD/POPAD), ENTER, LEAVE,
// LDS LES LFS LGS LSS, BOUND; and the processor-control odds HLT and CLTS.
#include "cpu/x86/families.h"
#include "cpu/x86/frame_split.h"
#include "cpu/x86/stack.h"

namespace {

using x86::X86Instruction;

// General register n in the operand width; a word write keeps the upper half.
template <OperandWidth T>
T general_register(const Live& s, unsigned n)
{
    return static_cast<T>(dword_register(s, n));
}

template <OperandWidth T>
void set_general_register(Live& s, unsigned n, T v)
{
    if constexpr (std::is_same_v<T, Dword>)
        set_dword_register(s, n, v);
    else
        set_dword_register(s, n, (Dword{register_high[n]} << 16) | v);
}

// PUSHA pushes AX, CX, DX, BX, the SP it started with, BP, SI, DI.
template <OperandWidth T>
struct PushAll {
    static void execute(const Op&, Live& s)
    {
        const T start = general_register<T>(s, reg::SP);
        for (unsigned n = 0; n < 8; ++n)
            pc_push<T>(s, n == reg::SP ? start : general_register<T>(s, n));
    }
};

// POPA pops them back in reverse; the stored SP is skipped.
template <OperandWidth T>
struct PopAll {
    static void execute(const Op&, Live& s)
    {
        for (unsigned n = 8; n-- > 0;) {
            const T value = pc_pop<T>(s);
            if (n != reg::SP)
                set_general_register<T>(s, n, value);
        }
    }
};

// ENTER size, level: BP pushed, level - 1 frame pointers copied from the frame BP points
// at, then the new frame's own; BP = the frame, SP lowered by size. The stack is 16-bit
// in real mode, so only SP and BP change, not the upper halves of ESP and EBP, also
// with a 32-bit operand size; the frame pushed then is ESP as it is (QEMU does the same).
template <OperandWidth T>
struct Enter {
    static void execute(const Op& op, Live& s)
    {
        const unsigned level = op.imm2 & 31;
        pc_push<T>(s, general_register<T>(s, reg::BP));
        const T frame = general_register<T>(s, reg::SP);
        if (level > 0) {
            Word outer = word_register<reg::BP>(s);
            for (unsigned i = 1; i < level; ++i) {
                outer = static_cast<Word>(outer - sizeof(T));
                pc_push<T>(s, load_heard<T>(wrap_address(segment_base[2] + outer)));
            }
            pc_push<T>(s, frame);
        }
        set_word_register<reg::BP>(s, static_cast<Word>(frame));
        step_stack_pointer(s, -static_cast<std::int64_t>(op.imm));
    }
};

// LEAVE: SP = BP, then BP (EBP) popped.
template <OperandWidth T>
struct Leave {
    static void execute(const Op&, Live& s)
    {
        set_word_register<reg::SP>(s, word_register<reg::BP>(s));
        set_general_register<T>(s, reg::BP, pc_pop<T>(s));
    }
};

// LDS and its kin: the register from [m], the segment from the word after it; both are
// read before either is written. op.imm holds the segment's number.
template <class R, class Form>
struct LoadFarPointer {
    static void execute(const Op& op, Live& s)
    {
        using T = typename R::Value;
        const std::uint32_t at = Form::locate(op, s).linear;
        const T offset = load_heard<T>(at);
        const Word segment = load_heard<Word>(at + sizeof(T));
        R::write({}, op, s, offset);
        set_segment(op.imm, segment);
    }
};

// BOUND: a signed index outside [m] .. [m + size] raises interrupt 5, whose return
// address is the BOUND itself.
template <class R, class Form>
struct Bound {
    static Flow execute(const Op& op, Live& s)
    {
        using T = typename R::Value;
        using Signed = std::make_signed_t<T>;
        const std::uint32_t at = Form::locate(op, s).linear;
        const auto lower = static_cast<Signed>(load_heard<T>(at));
        const auto upper = static_cast<Signed>(load_heard<T>(at + sizeof(T)));
        const auto index = static_cast<Signed>(R::read({}, op, s));
        if (index >= lower && index <= upper)
            return Flow::next;
        enter_interrupt(s, 5, op.ip);
        if (frame_split_on) [[unlikely]]
            note_interrupt_entry(s, op);
        return Flow::leave_to_target;
    }
};

struct Halt {
    static Flow execute(const Op&, Live&)
    {
        cpu_halted = true;
        cpu_waits_for_key = false;
        return Flow::leave_after;
    }
};

BlockEnd built(const X86Instruction& insn, Op& op, Handler h, BlockEnd end = BlockEnd::no)
{
    if (h == nullptr)
        return build_invalid(insn, op);
    op.fn = h;
    return end;
}

template <template <class> class Instr>
Handler by_operand_size(const X86Instruction& insn)
{
    return insn.operand_size == 32 ? handler_of<Instr<Dword>> : handler_of<Instr<Word>>;
}

}  // namespace

BlockEnd build_pusha(const X86Instruction& insn, Op& op) { return built(insn, op, by_operand_size<PushAll>(insn)); }
BlockEnd build_popa(const X86Instruction& insn, Op& op) { return built(insn, op, by_operand_size<PopAll>(insn)); }

BlockEnd build_enter(const X86Instruction& insn, Op& op)
{
    op.imm = insn.immediate.value & 0xFFFF;
    op.imm2 = insn.immediate2.value;
    return built(insn, op, by_operand_size<Enter>(insn));
}

BlockEnd build_leave(const X86Instruction& insn, Op& op) { return built(insn, op, by_operand_size<Leave>(insn)); }

BlockEnd build_load_far_pointer(const X86Instruction& insn, Op& op)
{
    const Handler h = register_and_memory_handler<LoadFarPointer>(insn, op);
    op.imm = insn.entry.sub;
    return built(insn, op, h);
}

// The block ends after BOUND, which may raise an interrupt.
BlockEnd build_bound(const X86Instruction& insn, Op& op)
{
    return built(insn, op, register_and_memory_handler<Bound>(insn, op), BlockEnd::yes);
}

BlockEnd build_hlt(const X86Instruction& insn, Op& op) { return built(insn, op, handler_of<Halt>, BlockEnd::yes); }

// CLTS clears CR0.TS, which nothing here models: it runs as a no-op.
BlockEnd build_clts(const X86Instruction& insn, Op& op) { return build_nop(insn, op); }
