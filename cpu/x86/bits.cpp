// The -x machine's bit families: SETcc, MOVZX/MOVSX, BT/BTS/BTR/BTC, BSF/BSR, BSWAP.
#include <bit>
#include <utility>

#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"

namespace {

using x86::X86Instruction;

// The destination byte gets 1 when the condition holds and 0 when it does not; both outcomes
// write, so the old byte is replaced either way.
template <Cond C, class Form>
struct SetIf {
    static void execute(const Op& op, Live& s)
    {
        Form::write(Form::locate(op, s), op, s, Byte{condition_holds<C, PcFlags>(s)});
    }
};

// Expands C into a table with one handler per condition, so the condition is fixed when the
// handler is chosen and not looked up on each run. n indexes the table unchecked and must be below
// the length of the sequence.
template <class Form, std::size_t... C>
Handler setcc_handler_at(unsigned n, std::index_sequence<C...>)
{
    constexpr Handler handlers[] = {pc_handler<SetIf<static_cast<Cond>(C), Form>, Form>()...};
    return handlers[n];
}

// Widens the source from S to T. For a byte of 0x80 and a word destination the signed form gives
// 0xFF80 and the unsigned one 0x0080.
template <class R, class Rm, bool Signed>
struct Extend {
    // The move itself touches no flags, so its role hangs on the source form alone: one that may
    // stop the instruction makes it a barrier.
    static constexpr FlagRole flag_role = form_may_stop<Rm>() ? FlagRole::barrier : FlagRole::transparent;
    static void execute(const Op& op, Live& s)
    {
        using T = typename R::Value;
        using S = typename Rm::Value;
        const S v = Rm::read(Rm::locate(op, s), op, s);
        // The cast to the signed type of the source's own width has to come before the widening to
        // T; the other way round the top bit of S would no longer be the sign.
        R::write({}, op, s, Signed ? static_cast<T>(static_cast<std::make_signed_t<S>>(v)) : static_cast<T>(v));
    }
};

// The byte offset of the operand that holds a bit, within the segment: an offset in a
// register reaches beyond the operand, signed, in steps of the operand's size.
template <class Form>
struct OffsetOf;
// A 16-bit address wraps within 64K, so an offset moved past either end comes back in at the
// other. fits therefore cuts the caller's offset in place and accepts it.
template <OperandWidth T, Address A>
struct OffsetOf<Memory16<T, A>> {
    static Dword get(const Op& op, const Live& s) { return offset_of<A>(op, s) & 0xFFFF; }
    static bool fits(Dword& offset)
    {
        offset &= 0xFFFF;
        return true;
    }
};
// A 32-bit address does not wrap at 64K: an offset above 0xFFFF is refused. A step below zero
// becomes a huge unsigned value and fails the same test.
template <OperandWidth T>
struct OffsetOf<Memory32<T>> {
    static Dword get(const Op& op, const Live& s) { return Memory32<T>::offset(op, s); }
    static bool fits(Dword offset) { return offset <= 0xFFFF; }
};

// BT and its kin: CF = the bit; BTS, BTR and BTC then set, clear or flip it. The other
// flags keep their values (ZF as Intel defines, SF, OF, AF and PF as a Pentium leaves them).
template <x86::BitOp Kind, class Rm, class Offset>
struct BitTest {
    // Returns a Flow because the register-offset form can leave the segment and must then stop the
    // block before the bit is read.
    static Flow execute(const Op& op, Live& s)
    {
        using T = typename Rm::Value;
        constexpr unsigned bits = width_bits<T>;
        const Dword offset = Offset::template read<T>(op, s);
        typename Rm::Location at = Rm::locate(op, s);
        if constexpr (Rm::in_memory && Offset::reaches_beyond) {
            // The arithmetic shift rounds toward minus infinity, which keeps the bit number within
            // the operand positive. With 16-bit operands, offset 35 moves 2 words (4 bytes) up and
            // picks bit 3; offset -1 moves one word (2 bytes) down and picks bit 15.
            const auto signed_offset = static_cast<std::int32_t>(offset);
            Dword in_segment = OffsetOf<Rm>::get(op, s) + static_cast<Dword>((signed_offset >> std::countr_zero(bits)) *
                                                                              static_cast<std::int32_t>(sizeof(T)));
            // This leaves before CF or the operand is written, so the stopped instruction has
            // changed neither.
            if (!OffsetOf<Rm>::fits(in_segment)) [[unlikely]] {
                offset_beyond_segment();
                return Flow::stop_here;
            }
            at.linear = wrap_address(segment_base[op.seg] + in_segment);
        }
        const T value = Rm::read(at, op, s);
        // The mask takes the offset modulo the operand width. For a register operand or an
        // immediate offset this is the whole reduction, as the step above is compiled out: bit 19
        // of a 16-bit operand is bit 3.
        const T mask = static_cast<T>(T{1} << (offset & (bits - 1)));
        // CF comes from the value read above, so it shows the bit as it was before BTS, BTR or BTC
        // changes it.
        PcFlags::set_carry(s, (value & mask) != 0);
        switch (Kind) {
        case x86::BitOp::bt: break;
        case x86::BitOp::bts: Rm::write(at, op, s, static_cast<T>(value | mask)); break;
        case x86::BitOp::btr: Rm::write(at, op, s, static_cast<T>(value & ~mask)); break;
        case x86::BitOp::btc: Rm::write(at, op, s, static_cast<T>(value ^ mask)); break;
        }
        return Flow::next;
    }
};

// The bit offset from the reg register, sign-extended from the operand size, or the
// immediate (taken modulo the operand size, never beyond it).
template <class R>
struct RegisterBitOffset {
    static constexpr bool reaches_beyond = true;
    template <OperandWidth T>
    static Dword read(const Op& op, const Live& s)
    {
        // Going through the signed type of width T makes a 16-bit 0xFFFF the offset -1 and not
        // 65535, which the step in BitTest depends on.
        return static_cast<Dword>(static_cast<std::int32_t>(static_cast<std::make_signed_t<T>>(R::read({}, op, s))));
    }
};
struct ImmediateBitOffset {
    static constexpr bool reaches_beyond = false;
    template <OperandWidth T>
    static Dword read(const Op& op, const Live&)
    {
        return op.imm;
    }
};

template <class Rm, class Offset, std::size_t... K>
Handler bit_test_handler_at(unsigned n, std::index_sequence<K...>)
{
    constexpr Handler handlers[] = {pc_handler<BitTest<static_cast<x86::BitOp>(K), Rm, Offset>, Rm>()...};
    return handlers[n];
}

// BSF and BSR: ZF = 1 and the destination unchanged for a zero source. The other flags
// are as TEST of the source leaves them (Intel: undefined).
template <class R, class Rm, bool Forward>
struct BitScan {
    static void execute(const Op& op, Live& s)
    {
        using T = typename R::Value;
        // The source is copied before the destination is written, so both operands may name the
        // same register.
        const T v = Rm::read(Rm::locate(op, s), op, s);
        // The flags are set for a zero source too; this is what gives ZF = 1 when the write below
        // is skipped.
        PcFlags::logic<T>(s, v);
        // Both directions give a bit number counted from bit 0. For the word 0x0050, BSF finds 4
        // trailing zeros and gives 4; BSR finds 9 leading zeros and gives 15 - 9 = 6.
        if (v != 0)
            R::write({}, op, s, static_cast<T>(Forward ? std::countr_zero(v) : width_bits<T> - 1 - std::countl_zero(v)));
    }
};

// BSWAP of a 16-bit register (undefined by Intel) clears it, as Intel CPUs do.
template <class R>
struct SwapBytes {
    static void execute(const Op& op, Live& s)
    {
        using T = typename R::Value;
        if constexpr (std::is_same_v<T, Dword>)
            R::write({}, op, s, __builtin_bswap32(R::read({}, op, s)));
        else
            R::write({}, op, s, 0);
    }
};

}  // namespace

BlockEnd build_setcc(const X86Instruction& insn, Op& op)
{
    // The operand is a byte whatever the operand size. The sixteen entries match the sixteen
    // condition codes that sub can hold.
    return built(op, with_pc_rm<Byte>(insn, op, [&]<class Rm>() {
                     return setcc_handler_at<Rm>(insn.entry.sub, std::make_index_sequence<16>{});
                 }));
}

BlockEnd build_extend(const X86Instruction& insn, Op& op)
{
    // Direction and source width come from the table row, while the destination width comes from
    // the operand size; the nested width choices below combine the two.
    const bool sign = static_cast<x86::Extend>(insn.entry.sub) == x86::Extend::sign;
    const bool from_byte = insn.entry.operands[1] == x86::Operand::Eb;
    return built(op, with_width(insn.operand_size, [&]<class T>() -> Handler {
                     if constexpr (std::is_same_v<T, Byte>) {
                         // with_width instantiates its lambda for byte operands as well. A byte
                         // destination has nothing to extend from, so that branch yields no
                         // handler; a dword source is excluded in the same way below.
                         return nullptr;
                     } else {
                         return with_width(from_byte ? 8 : 16, [&]<class S>() -> Handler {
                             if constexpr (std::is_same_v<S, Dword>)
                                 return nullptr;
                             else
                             return with_pc_rm<S>(insn, op, [&]<class Rm>() {
                                 return with_pc_reg<T>(insn.reg(), op, [&]<class R>() {
                                     return sign ? noted_pc_handler<Extend<R, Rm, true>, Rm>()
                                                 : noted_pc_handler<Extend<R, Rm, false>, Rm>();
                                 });
                             });
                         });
                     }
                 }));
}

BlockEnd build_bit_test(const X86Instruction& insn, Op& op)
{
    const bool immediate = insn.entry.operands[1] == x86::Operand::Ib;
    // Stored before the handler is chosen, as ImmediateBitOffset reads the bit number from op.imm
    // when the instruction runs.
    op.imm = insn.immediate.value;
    return built(op, with_width(insn.operand_size, [&]<class T>() {
                     return with_pc_rm<T>(insn, op, [&]<class Rm>() {
                         // The immediate form needs no register operand: its reg field selects the
                         // operation, not a register, so it must not be bound as one.
                         if (immediate)
                             return bit_test_handler_at<Rm, ImmediateBitOffset>(insn.entry.sub,
                                                                                 std::make_index_sequence<4>{});
                         return with_pc_reg<T>(insn.reg(), op, [&]<class R>() {
                             return bit_test_handler_at<Rm, RegisterBitOffset<R>>(insn.entry.sub,
                                                                                  std::make_index_sequence<4>{});
                         });
                     });
                 }));
}

BlockEnd build_bit_scan(const X86Instruction& insn, Op& op)
{
    const bool forward = static_cast<x86::Scan>(insn.entry.sub) == x86::Scan::bsf;
    return built(op, with_width(insn.operand_size, [&]<class T>() {
                     return with_pc_rm<T>(insn, op, [&]<class Rm>() {
                         return with_pc_reg<T>(insn.reg(), op, [&]<class R>() {
                             return forward ? pc_handler<BitScan<R, Rm, true>, Rm>()
                                            : pc_handler<BitScan<R, Rm, false>, Rm>();
                         });
                     });
                 }));
}

BlockEnd build_bswap(const X86Instruction& insn, Op& op)
{
    return built(op, with_width(insn.operand_size, [&]<class T>() {
                     // There is no ModRM byte here: the low three bits of the opcode name the
                     // register, so an opcode ending in 0xCB works on register 3.
                     return with_register<T, Field::rm>(insn.opcode & 7, []<class R>() { return handler_of<SwapBytes<R>>; });
                 }));
}
