// The -x machine's flag instructions and conversions: CLC STC CLI STI CLD STD CMC SAHF
// LAHF, CBW/CWDE and CWD/CDQ.
#include "cpu/x86/families.h"
#include "cpu/x86/stack.h"

namespace {

using x86::X86Instruction;

// F is a template argument, so each flag operation becomes its own handler and the switch is
// settled at compile time.
template <x86::FlagOp F>
struct FlagInstruction {
    static void execute(const Op&, Live& s)
    {
        switch (F) {
        // Going through set_carry keeps OF: STC with CF, SF and OF all 0 sets cf to 1 and also
        // flips cc bit 63, so OF still works out as 1 ^ 0 ^ 1 = 0.
        case x86::FlagOp::clc: PcFlags::set_carry(s, false); break;
        case x86::FlagOp::stc: PcFlags::set_carry(s, true); break;
        case x86::FlagOp::cmc: PcFlags::set_carry(s, !PcFlags::carry(s)); break;
        // IF and DF are written straight to cpu, as the lazy words in s hold only the arithmetic
        // flags.
        case x86::FlagOp::cli: cpu.IF = 0; break;
        case x86::FlagOp::sti: cpu.IF = 1; break;
        case x86::FlagOp::cld: cpu.DF = 0; break;
        case x86::FlagOp::std: cpu.DF = 1; break;
        // The mask 0xD5 is SF, ZF, AF, PF and CF (80 + 40 + 10 + 04 + 01), so OF keeps its value
        // whatever AH holds.
        case x86::FlagOp::sahf: set_pc_flags_word(s, byte_register<reg::AH>(s), 0xD5); break;
        case x86::FlagOp::lahf: {
            set_byte_register<reg::AH>(s, static_cast<Byte>(pc_flags_word(s)));
            break;
        }
        }
    }
};

// Builds the table in enumerator order; n must be below the number of indices in F.
template <std::size_t... F>
constexpr Handler flag_handler_at(unsigned n, std::index_sequence<F...>)
{
    constexpr Handler handlers[] = {handler_of<FlagInstruction<static_cast<x86::FlagOp>(F)>>...};
    return handlers[n];
}

template <OperandWidth T>
struct SignExtendAccumulator {
    static void execute(const Op&, Live& s)
    {
        if constexpr (std::is_same_v<T, Word>) {  // CBW
            // Only AL counts: AL = 80 gives AX = FF80, and the old AH is lost.
            set_word_register<reg::AX>(s, static_cast<Word>(static_cast<std::int8_t>(s.ax)));
        } else {  // CWDE
            set_dword_register(s, reg::AX, static_cast<Dword>(static_cast<std::int16_t>(s.ax)));
        }
    }
};

template <OperandWidth T>
struct SignIntoDx {
    static void execute(const Op&, Live& s)
    {
        if constexpr (std::is_same_v<T, Word>) {  // CWD
            // AX is only read: 8000 gives DX = FFFF, 7FFF gives DX = 0.
            set_word_register<reg::DX>(s, (s.ax & 0x8000) != 0 ? 0xFFFF : 0);
        } else {  // CDQ
            set_dword_register(s, reg::DX, (dword_register(s, reg::AX) & 0x80000000u) != 0 ? 0xFFFFFFFFu : 0);
        }
    }
};

}  // namespace

BlockEnd build_flag(const X86Instruction& insn, Op& op)
{
    // The row's sub is the FlagOp value itself, so the nine operations must be numbered 0 to 8.
    op.fn = flag_handler_at(insn.entry.sub, std::make_index_sequence<9>{});
    // STI and CLI change whether an interrupt may come: the block ends so that one that
    // is pending is taken at the next instruction.
    const auto f = static_cast<x86::FlagOp>(insn.entry.sub);
    return f == x86::FlagOp::sti || f == x86::FlagOp::cli ? BlockEnd::yes : BlockEnd::no;
}

BlockEnd build_convert(const X86Instruction& insn, Op& op)
{
    const bool wide = insn.operand_size == 32;
    if (static_cast<x86::Convert>(insn.entry.sub) == x86::Convert::cbw)
        op.fn = wide ? handler_of<SignExtendAccumulator<Dword>> : handler_of<SignExtendAccumulator<Word>>;
    else
        op.fn = wide ? handler_of<SignIntoDx<Dword>> : handler_of<SignIntoDx<Word>>;
    return BlockEnd::no;
}
