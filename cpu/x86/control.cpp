// The -x machine's transfers of control: Jcc, JMP, CALL, RET, the LOOP family, INT and
// IRET. Near transfers stay in the engine through links (a fixed target) or a lookup
// (a target known when it runs); far ones leave it, since CS changes.
#include "cpu/subset/moves.h"
#include "cpu/x86/families.h"
#include "cpu/x86/frame_split.h"
#include "cpu/x86/stack.h"

namespace {

using x86::X86Instruction;

// IP is 16 bits wide on this machine, so the target is cut even with a 32-bit operand size, where
// the decoder leaves it uncut.
std::uint32_t target_of(const X86Instruction& insn) { return insn.branch_target & 0xFFFF; }

// The condition becomes a template argument of jump_if, one instance per code. n is not checked
// against the table's length.
template <std::size_t... C>
constexpr Handler jcc_handler_at(unsigned n, std::index_sequence<C...>)
{
    constexpr Handler handlers[] = {&jump_if<static_cast<Cond>(C), PcFlags>...};
    return handlers[n];
}

inline ZEMBO_HANDLER void jump_always(ZEMBO_OP_PARAMS) { ZEMBO_MUSTTAIL return follow_link<false>(op, ZEMBO_PARAM_NAMES); }

// CALL rel: the return offset is pushed in the operand size.
template <OperandWidth T>
ZEMBO_HANDLER void call_near(ZEMBO_OP_PARAMS)
{
    // The push changes the live registers, so they are gathered into a local copy, and this copy,
    // not the incoming parameters, is passed on by the tail call.
    Live s = ZEMBO_LIVE_PARAMS;
    pc_push<T>(s, op->next_ip);
    ZEMBO_MUSTTAIL return follow_link<false>(op, ZEMBO_LIVE_ARGS(s));
}

// JMP r/m and CALL r/m, near: the target is the operand, cut to 16 bits.
template <class Form, bool Call>
struct IndirectNear {
    static Flow execute(const Op& op, Live& s)
    {
        using T = typename Form::Value;
        // The target is read before the return offset is pushed. CALL through SP, or through a
        // memory word that the push overwrites, thus uses the value from before the push.
        const T target = Form::read(Form::locate(op, s), op, s);
        if constexpr (Call)
            pc_push<T>(s, op.next_ip);
        transfer_target = static_cast<Word>(target);
        return Flow::jump_to_target;
    }
};

template <class F>
using JumpIndirect = IndirectNear<F, false>;
template <class F>
using CallIndirect = IndirectNear<F, true>;

// JMP/CALL far: to op.imm2:op.imm (a far pointer in the instruction), or to the far
// pointer in memory (offset, then segment).
template <OperandWidth T, bool Call, bool FromMemory, class Form = NoOperation>
struct FarTransfer {
    static Flow execute(const Op& op, Live& s)
    {
        T offset;
        Word segment;
        if constexpr (FromMemory) {
            // The segment follows the offset directly, 2 bytes on for a word offset and 4 for a
            // dword. Both are loaded before a CALL pushes, so the pushes cannot alter the pointer
            // in use.
            const std::uint32_t at = Form::locate(op, s).linear;
            offset = load_heard<T>(at);
            segment = load_heard<Word>(at + sizeof(T));
        } else {
            offset = static_cast<T>(op.imm);
            segment = static_cast<Word>(op.imm2);
        }
        if constexpr (Call) {
            // CS goes first and the return offset second, which leaves the offset on top, where
            // the far form of Return pops it first. Both take sizeof(T) bytes, and CS must be
            // pushed before it is replaced below.
            pc_push<T>(s, cpu.CS);
            pc_push<T>(s, op.next_ip);
        }
        // Segment number 1 is CS. Once it has changed, the engine has to be left, as a link or
        // lookup of a near transfer assumes the same CS.
        set_segment(1, segment);
        transfer_target = static_cast<Word>(offset);
        return Flow::leave_to_target;
    }
};

// Pops in the reverse order of the matching CALL, then drops the caller's arguments. T must match
// the width the CALL pushed with, or the stack is left unbalanced.
template <OperandWidth T, bool Far>
struct Return {
    static Flow execute(const Op& op, Live& s)
    {
        const T offset = pc_pop<T>(s);
        if constexpr (Far)
            set_segment(1, static_cast<Word>(pc_pop<T>(s)));
        // The immediate is added after the pops, since the arguments lie above the return address.
        // A near 16-bit RET 4 raises SP by 2 + 4 = 6, the far one by 4 + 4 = 8.
        step_stack_pointer(s, static_cast<std::int64_t>(op.imm));
        transfer_target = static_cast<Word>(offset);
        return Far ? Flow::leave_to_target : Flow::jump_to_target;
    }
};

// LOOP, LOOPE, LOOPNE count CX (ECX with the address-size prefix); JCXZ only tests it.
template <x86::Loop L, bool WideCount>
struct LoopTaken {
    // Runs after loop_if has counted down, so the LOOP forms test the new count. ZF is the one an
    // earlier instruction left, since the countdown sets no flags.
    bool operator()(const Live& s) const
    {
        const Dword count = WideCount ? dword_register(s, reg::CX) : word_register<reg::CX>(s);
        switch (L) {
        case x86::Loop::loopne: return count != 0 && !PcFlags::zero(s);
        case x86::Loop::loope: return count != 0 && PcFlags::zero(s);
        case x86::Loop::loop: return count != 0;
        default: return count == 0;
        }
    }
};

template <x86::Loop L, bool WideCount>
ZEMBO_HANDLER void loop_if(ZEMBO_OP_PARAMS)
{
    Live s = ZEMBO_LIVE_PARAMS;
    // The count falls before the test, so a count of 0 wraps and does not end the loop: CX = 0
    // becomes 0xFFFF and the jump is taken. The narrow form leaves the upper half of ECX alone.
    if constexpr (L != x86::Loop::jcxz) {
        if constexpr (WideCount)
            set_dword_register(s, reg::CX, dword_register(s, reg::CX) - 1);
        else
            set_word_register<reg::CX>(s, static_cast<Word>(word_register<reg::CX>(s) - 1));
    }
    ZEMBO_MUSTTAIL return follow_jump_if<LoopTaken<L, WideCount>>(op, ZEMBO_LIVE_ARGS(s));
}

// Two tables in the order of x86::Loop, one per counter width. n must be below the length of the
// sequence.
template <std::size_t... L>
constexpr Handler loop_handler_at(unsigned n, bool wide, std::index_sequence<L...>)
{
    constexpr Handler narrow[] = {&loop_if<static_cast<x86::Loop>(L), false>...};
    constexpr Handler wide_count[] = {&loop_if<static_cast<x86::Loop>(L), true>...};
    return wide ? wide_count[n] : narrow[n];
}

}  // namespace

// Builds the real-mode interrupt frame and loads CS and the target from the vector table. It does
// not leave the engine itself: the caller must follow it with a transfer to transfer_target.
void enter_interrupt(Live& s, std::uint8_t vector, std::uint16_t return_ip)
{
    // The flags are saved before IF and TF are cleared, so that the matching IRET brings back the
    // values from before the interrupt. The frame is 6 bytes, with the return IP on top.
    pc_push<Word>(s, pc_flags_word(s));
    pc_push<Word>(s, cpu.CS);
    pc_push<Word>(s, return_ip);
    cpu.IF = 0;
    cpu.TF = 0;
    // Each vector takes 4 bytes from address 0, offset first and then segment. Vector 0x21 reads
    // its offset at 0x84 and its segment at 0x86.
    const std::uint32_t entry = std::uint32_t{vector} * 4;
    transfer_target = load_guest<Word>(entry);
    set_segment(1, load_guest<Word>(entry + 2));
}

namespace {

struct SoftwareInterrupt {
    static Flow execute(const Op& op, Live& s)
    {
        enter_interrupt(s, static_cast<std::uint8_t>(op.imm), op.next_ip);
        // Noted once the frame has been pushed, so the live SP already points at the return IP.
        if (frame_split_on) [[unlikely]]
            note_interrupt_entry(s, op);
        return Flow::leave_to_target;
    }
};

// INTO: interrupt 4 when OF is set, else nothing.
struct InterruptOnOverflow {
    static Flow execute(const Op& op, Live& s)
    {
        if (!PcFlags::overflow(s)) {
            // INTO ends its block even when it does nothing, so going on to the next instruction
            // needs an explicit near transfer.
            transfer_target = op.next_ip;
            return Flow::jump_to_target;
        }
        enter_interrupt(s, 4, op.next_ip);
        if (frame_split_on) [[unlikely]]
            note_interrupt_entry(s, op);
        return Flow::leave_to_target;
    }
};

template <OperandWidth T>
struct InterruptReturn {
    static Flow execute(const Op& op, Live& s)
    {
        // Noted before the pops, while SP still points at the frame; afterwards its position would
        // be lost.
        if (frame_split_on) [[unlikely]]
            note_interrupt_return(s, op);
        // IP, CS and flags come off in the reverse of the order enter_interrupt pushed them. The
        // word form matches that frame; the dword form takes 12 bytes.
        transfer_target = static_cast<Word>(pc_pop<T>(s));
        set_segment(1, static_cast<Word>(pc_pop<T>(s)));
        const T flags = pc_pop<T>(s);
        // The mask keeps bits 18 and 21 of EFLAGS. The word form pops no upper half and leaves the
        // stored one as it is.
        if constexpr (std::is_same_v<T, Dword>)
            ext.eflags_high = static_cast<Word>((flags >> 16) & 0x0024);
        set_pc_flags_word(s, static_cast<Word>(flags));
        return Flow::leave_to_target;
    }
};

}  // namespace

namespace {

// JMP or CALL far: to a pointer in the instruction (Ap) or in memory (Mp).
template <bool Call>
Handler far_transfer_handler(const X86Instruction& insn, Op& op)
{
    // A pointer in the instruction is fully known here, so it goes into op and the handler needs
    // no address form. Offset and segment arrive in immediate and immediate2 in that order.
    if (insn.entry.operands[0] == x86::Operand::Ap) {
        op.imm = insn.immediate.value;
        op.imm2 = insn.immediate2.value;
        return insn.operand_size == 32 ? handler_of<FarTransfer<Dword, Call, false>>
                                       : handler_of<FarTransfer<Word, Call, false>>;
    }
    return with_width(insn.operand_size, [&]<class T>() -> Handler {
        if constexpr (std::is_same_v<T, Byte>)
            return nullptr;
        else
            return with_pc_rm<T>(insn, op, []<class F>() -> Handler {
                // A far pointer cannot lie in a register, so that form yields no handler and the
                // callers turn the null into an invalid instruction.
                if constexpr (F::in_memory)
                    return pc_handler<FarTransfer<T, Call, true, F>, F>();
                else
                    return nullptr;
            });
    });
}

}  // namespace

BlockEnd build_jcc(const X86Instruction& insn, Op& op)
{
    // The taken target goes into op.disp before the handler can run. The block ends here, since
    // what follows depends on the flags at run time.
    op.disp = target_of(insn);
    op.fn = jcc_handler_at(insn.entry.sub, std::make_index_sequence<16>{});
    decoded_flag_effect = conditional_jump_effect(static_cast<Cond>(insn.entry.sub));
    return BlockEnd::yes;
}

BlockEnd build_jmp(const X86Instruction& insn, Op& op)
{
    const x86::Operand o = insn.entry.operands[0];
    if (o == x86::Operand::Jb || o == x86::Operand::Jz) {
        op.disp = target_of(insn);
        op.fn = &jump_always;
    } else if (o == x86::Operand::Ap || o == x86::Operand::Mp) {
        op.fn = far_transfer_handler<false>(insn, op);
    } else {
        op.fn = with_width(insn.operand_size, [&]<class T>() { return one_operand_handler<T, JumpIndirect>(insn, op); });
    }
    // A missing handler is tested once for all three kinds of jump; the relative one cannot fail.
    return op.fn == nullptr ? build_invalid(insn, op) : BlockEnd::yes;
}

BlockEnd build_call(const X86Instruction& insn, Op& op)
{
    const x86::Operand o = insn.entry.operands[0];
    if (o == x86::Operand::Jz) {
        op.disp = target_of(insn);
        // The operand size decides how many bytes the return offset takes on the stack, 4 or 2;
        // the target stays within 16 bits either way.
        op.fn = insn.operand_size == 32 ? &call_near<Dword> : &call_near<Word>;
    } else if (o == x86::Operand::Ap || o == x86::Operand::Mp) {
        op.fn = far_transfer_handler<true>(insn, op);
    } else {
        op.fn = with_width(insn.operand_size, [&]<class T>() { return one_operand_handler<T, CallIndirect>(insn, op); });
    }
    return op.fn == nullptr ? build_invalid(insn, op) : BlockEnd::yes;
}

BlockEnd build_ret(const X86Instruction& insn, Op& op)
{
    const bool far = static_cast<x86::Ret>(insn.entry.sub) == x86::Ret::far;
    // Without an Iw operand the count is set to 0, as Return adds op.imm to the stack pointer in
    // both cases.
    op.imm = insn.entry.operands[0] == x86::Operand::Iw ? insn.immediate.value : 0;
    if (insn.operand_size == 32)
        op.fn = far ? handler_of<Return<Dword, true>> : handler_of<Return<Dword, false>>;
    else
        op.fn = far ? handler_of<Return<Word, true>> : handler_of<Return<Word, false>>;
    return BlockEnd::yes;
}

BlockEnd build_loop(const X86Instruction& insn, Op& op)
{
    op.disp = target_of(insn);
    // The counter's width follows the address size and not the operand size, so the address-size
    // prefix turns CX into ECX.
    op.fn = loop_handler_at(insn.entry.sub, insn.address_size == 32, std::make_index_sequence<4>{});
    return BlockEnd::yes;
}

BlockEnd build_interrupt(const X86Instruction& insn, Op& op)
{
    // INT3 and INT1 carry no vector byte, so theirs is filled in here. INTO returns early because
    // it needs a handler that tests OF when it runs.
    switch (static_cast<x86::Interrupt>(insn.entry.sub)) {
    case x86::Interrupt::int3: op.imm = 3; break;
    case x86::Interrupt::int1: op.imm = 1; break;
    case x86::Interrupt::into: op.fn = handler_of<InterruptOnOverflow>; return BlockEnd::yes;
    default: op.imm = insn.immediate.value; break;
    }
    op.fn = handler_of<SoftwareInterrupt>;
    return BlockEnd::yes;
}

BlockEnd build_iret(const X86Instruction& insn, Op& op)
{
    op.fn = insn.operand_size == 32 ? handler_of<InterruptReturn<Dword>> : handler_of<InterruptReturn<Word>>;
    return BlockEnd::yes;
}
