// The -x machine's data families: arithmetic and logic, moves, exchanges, the stack,
// the flags and the conversions.
#include "cpu/subset/moves.h"
#include "cpu/subset/unary.h"
#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"
#include "cpu/x86/stack.h"

namespace {

using x86::X86Instruction;

template <class Operation>
Handler alu_handler(const X86Instruction& insn, Op& op)
{
    return two_operand_handler_sized<BinaryWith<Operation>::template type>(insn, op);
}

template <class D, class S>
using TestOf = Binary<PcAlu::Test, D, S>;

template <class D, class S>
using MoveOf = Move<D, S>;

template <class F>
using IncrementOf = Stepped<Step::increment, F, PcFlags>;
template <class F>
using DecrementOf = Stepped<Step::decrement, F, PcFlags>;

// A segment register of the -x machine as an operand form; op.imm holds its number.
// Loading one keeps its base for the address forms.
struct PcSegmentOperand {
    using Value = Word;
    struct Location {};
    static Location locate(const Op&, const Live&) { return {}; }
    static Word read(Location, const Op& op, const Live&) { return *segment_register_at[op.imm]; }
    static void write(Location, const Op& op, Live&, Word v) { set_segment(op.imm, v); }
};

// MOV SS holds interrupts off for one instruction on a real CPU; nothing interrupts
// here between two instructions of a block, so it needs nothing more.
Handler segment_move_handler(const X86Instruction& insn, Op& op)
{
    op.imm = insn.reg();
    if (insn.entry.operands[0] == x86::Operand::Sw)
        return with_pc_rm<Word>(insn, op, []<class Rm>() { return pc_handler<Move<PcSegmentOperand, Rm>, Rm>(); });
    // MOV r/m,Sreg: a 32-bit register destination gets the selector zero-extended.
    if (!insn.memory_operand && insn.operand_size == 32)
        return with_pc_rm<Dword>(insn, op, []<class Rm>() { return pc_handler<Move<Rm, PcSegmentOperand>, Rm>(); });
    return with_pc_rm<Word>(insn, op, []<class Rm>() { return pc_handler<Move<Rm, PcSegmentOperand>, Rm>(); });
}

template <class A, class B>
struct Swap {
    static void execute(const Op& op, Live& s)
    {
        const auto at = A::locate(op, s);
        const auto a = A::read(at, op, s);
        const auto b = B::read({}, op, s);
        A::write(at, op, s, b);
        B::write({}, op, s, a);
    }
};

// LEA: the offset alone, cut to the operand size.
template <class R, class Form>
struct LoadOffset {
    static constexpr FlagRole flag_role = FlagRole::transparent;  // no memory is read
    static void execute(const Op& op, Live& s)
    {
        using T = typename R::Value;
        if constexpr (requires { Form::offset(op, s); })
            R::write({}, op, s, static_cast<T>(Form::offset(op, s)));
        else
            R::write({}, op, s, static_cast<T>(Form::locate(op, s).linear - segment_base[op.seg]));
    }
};

}  // namespace

BlockEnd build_alu(const X86Instruction& insn, Op& op)
{
    switch (static_cast<x86::Alu>(insn.entry.sub)) {
    case x86::Alu::add: return built(op, alu_handler<PcAlu::Add>(insn, op));
    case x86::Alu::or_: return built(op, alu_handler<PcAlu::Or>(insn, op));
    case x86::Alu::adc: return built(op, alu_handler<PcAlu::Adc>(insn, op));
    case x86::Alu::sbb: return built(op, alu_handler<PcAlu::Sbb>(insn, op));
    case x86::Alu::and_: return built(op, alu_handler<PcAlu::And>(insn, op));
    case x86::Alu::sub: return built(op, alu_handler<PcAlu::Sub>(insn, op));
    case x86::Alu::xor_: return built(op, alu_handler<PcAlu::Xor>(insn, op));
    case x86::Alu::cmp: return built(op, alu_handler<PcAlu::Cmp>(insn, op));
    }
    return build_invalid(insn, op);
}

BlockEnd build_test(const X86Instruction& insn, Op& op) { return built(op, two_operand_handler_sized<TestOf>(insn, op)); }

BlockEnd build_inc_dec(const X86Instruction& insn, Op& op)
{
    const bool increment = static_cast<x86::IncDec>(insn.entry.sub) == x86::IncDec::inc;
    return built(op, with_width(insn.operand_size, [&]<class T>() {
                     return increment ? one_operand_handler<T, IncrementOf>(insn, op)
                                      : one_operand_handler<T, DecrementOf>(insn, op);
                 }));
}

BlockEnd build_mov(const X86Instruction& insn, Op& op)
{
    const x86::Operand d = insn.entry.operands[0], s = insn.entry.operands[1];
    if (d == x86::Operand::Sw || s == x86::Operand::Sw)
        return built(op, segment_move_handler(insn, op));
    return built(op, two_operand_handler_sized<MoveOf>(insn, op));
}

BlockEnd build_xchg(const X86Instruction& insn, Op& op)
{
    using namespace pc_kind;
    const x86::Operand d = insn.entry.operands[0];
    return built(op, with_width(insn.operand_size, [&]<class T>() -> Handler {
                     if (is_z(d))  // XCHG eAX, reg
                         return with_register<T, Field::rm>(insn.opcode & 7, []<class R>() {
                             return handler_of<Swap<R, FixedRegister<T, 0>>>;
                         });
                     return with_pc_rm<T>(insn, op, [&]<class Rm>() {
                         return with_pc_reg<T>(insn.reg(), op, []<class R>() { return pc_handler<Swap<Rm, R>, Rm>(); });
                     });
                 }));
}

BlockEnd build_lea(const X86Instruction& insn, Op& op)
{
    // LEA reads no memory: its offset is not checked.
    return built(op, register_and_memory_handler<LoadOffset, false>(insn, op));
}

BlockEnd build_push(const X86Instruction& insn, Op& op) { return built(op, pc_push_handler(insn, op)); }

BlockEnd build_pop(const X86Instruction& insn, Op& op)
{
    const Handler h = pc_pop_handler(insn, op);
    if (h == nullptr)
        return build_invalid(insn, op);
    op.fn = h;
    // POP CS does not exist; POP SS and the others go on in the block.
    return BlockEnd::no;
}

BlockEnd build_pushf(const X86Instruction& insn, Op& op) { return built(op, pc_pushf_handler(insn)); }
// POPF may set IF: the block ends, so that a pending interrupt comes in right after it.
BlockEnd build_popf(const X86Instruction& insn, Op& op)
{
    built(op, pc_popf_handler(insn));
    return BlockEnd::yes;
}

BlockEnd build_nop(const X86Instruction&, Op& op)
{
    op.fn = handler_of<NoOperation>;
    return BlockEnd::no;
}
