// Choosing the -x handler for a decoded instruction: the operand kinds of its row become
// operand forms, and the instruction template is compiled for the pair found.
#pragma once

#include <cstdint>

#include "cpu/subset/alu.h"
#include "cpu/x86/flags.h"
#include "cpu/x86/operands.h"

using PcAlu = AluOperations<PcFlags>;

namespace pc_kind {
using x86::Operand;
constexpr bool is_e(Operand o) { return o == Operand::Eb || o == Operand::Ew || o == Operand::Ev; }
constexpr bool is_g(Operand o) { return o == Operand::Gb || o == Operand::Gw || o == Operand::Gv; }
constexpr bool is_i(Operand o) { return o == Operand::Ib || o == Operand::Ibs || o == Operand::Iw || o == Operand::Iz; }
constexpr bool is_accumulator(Operand o) { return o == Operand::AL || o == Operand::eAX; }
constexpr bool is_z(Operand o) { return o == Operand::Zb || o == Operand::Zv; }
constexpr bool is_o(Operand o) { return o == Operand::Ob || o == Operand::Ov; }
}  // namespace pc_kind

// The immediate in the operand width: Ibs is sign-extended, the others as stored.
template <OperandWidth T>
inline std::uint32_t immediate_as(const x86::X86Instruction& insn)
{
    if (insn.entry.operands[1] == x86::Operand::Ibs || insn.entry.operands[0] == x86::Operand::Ibs)
        return static_cast<T>(static_cast<std::int32_t>(static_cast<std::int8_t>(insn.immediate.value)));
    return static_cast<T>(insn.immediate.value);
}

// A direct offset (MOV AL,[1234]) as a memory form in the instruction's segment.
template <OperandWidth T, class Then>
inline Handler with_direct_offset(const x86::X86Instruction& insn, Op& op, Then then)
{
    op.seg = static_cast<std::uint8_t>(insn.address.segment);
    op.disp = static_cast<std::uint32_t>(insn.address.displacement);
    if (insn.address_size == 32) {
        op.base = op.index_reg = NO_ADDRESS_REGISTER;
        op.scale = 1;
        return then.template operator()<Memory32<T>>();
    }
    op.disp &= 0xFFFF;
    return then.template operator()<Memory16<T, Address::direct>>();
}

// One operand of the row as a form: E, G, the opcode's register, the accumulator, an
// immediate, a direct offset. Returns nullptr for a kind that is none of these.
template <OperandWidth T, class Then>
inline Handler with_operand(x86::Operand kind, const x86::X86Instruction& insn, Op& op, Then then)
{
    using namespace pc_kind;
    if (is_e(kind))
        return with_pc_rm<T>(insn, op, then);
    if (is_g(kind))
        return with_pc_reg<T>(insn.reg(), op, then);
    if (is_accumulator(kind))
        return then.template operator()<FixedRegister<T, 0>>();
    if (is_z(kind))
        return with_register<T, Field::rm>(insn.opcode & 7, then);
    if (is_o(kind))
        return with_direct_offset<T>(insn, op, then);
    return nullptr;
}

// The two-operand patterns of the maps: E,G and G,E, E,I, the accumulator or the opcode's
// register with I, a direct offset with the accumulator. Instr<Destination, Source>.
template <OperandWidth T, template <class, class> class Instr>
inline Handler two_operand_handler(const x86::X86Instruction& insn, Op& op)
{
    using namespace pc_kind;
    const x86::Operand d = insn.entry.operands[0], s = insn.entry.operands[1];
    if (is_i(s)) {
        op.imm = immediate_as<T>(insn);
        return with_operand<T>(d, insn, op, []<class D>() { return noted_pc_handler<Instr<D, ImmediateOperand<T>>, D>(); });
    }
    if (is_e(d) && is_g(s))
        return with_pc_rm<T>(insn, op, [&]<class Rm>() {
            return with_pc_reg<T>(insn.reg(), op, []<class R>() { return noted_pc_handler<Instr<Rm, R>, Rm>(); });
        });
    if (is_g(d) && is_e(s))
        return with_pc_rm<T>(insn, op, [&]<class Rm>() {
            return with_pc_reg<T>(insn.reg(), op, []<class R>() { return noted_pc_handler<Instr<R, Rm>, Rm>(); });
        });
    if (is_o(d) && is_accumulator(s))
        return with_direct_offset<T>(insn, op, []<class M>() { return noted_pc_handler<Instr<M, FixedRegister<T, 0>>, M>(); });
    if (is_accumulator(d) && is_o(s))
        return with_direct_offset<T>(insn, op, []<class M>() { return noted_pc_handler<Instr<FixedRegister<T, 0>, M>, M>(); });
    return nullptr;
}

template <template <class, class> class Instr>
inline Handler two_operand_handler_sized(const x86::X86Instruction& insn, Op& op)
{
    return with_width(insn.operand_size, [&]<class T>() { return two_operand_handler<T, Instr>(insn, op); });
}

// One operand (INC, NOT, PUSH r/m, ...): Instr<Form>.
template <OperandWidth T, template <class> class Instr>
inline Handler one_operand_handler(const x86::X86Instruction& insn, Op& op)
{
    return with_operand<T>(insn.entry.operands[0], insn, op, []<class F>() { return noted_pc_handler<Instr<F>, F>(); });
}

// A register destination and a source that must be memory (LEA, LDS and kin, BOUND):
// Instr<Register, Memory>; nullptr for a byte operand size or a register source.
template <template <class, class> class Instr, bool ChecksOffset = true>
inline Handler register_and_memory_handler(const x86::X86Instruction& insn, Op& op)
{
    return with_width(insn.operand_size, [&]<class T>() -> Handler {
        if constexpr (std::is_same_v<T, Byte>) {
            return nullptr;
        } else {
            return with_pc_rm<T>(insn, op, [&]<class Rm>() -> Handler {
                if constexpr (!Rm::in_memory)
                    return nullptr;
                else
                    return with_pc_reg<T>(insn.reg(), op, []<class R>() {
                        if constexpr (ChecksOffset)
                            return pc_handler<Instr<R, Rm>, Rm>();
                        else
                            return handler_for<Instr<R, Rm>>();
                    });
            });
        }
    });
}

template <class Operation>
struct BinaryWith {
    template <class D, class S>
    using type = Binary<Operation, D, S>;
};
