// The -x machine's instructions on AL alone: the decimal adjustments DAA DAS AAA AAS
// AAM AAD, SALC and XLAT.
#include <utility>

#include "cpu/x86/arith_rules.h"
#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"
#include "cpu/x86/frame_split.h"
#include "cpu/x86/stack.h"

namespace {

using x86::X86Instruction;

constexpr Word CF_BIT = 0x01, AF_BIT = 0x10;

// Kind is a template argument, so each instantiation runs one case; AX is read once and passed to
// the pure functions in arith_rules.h.
template <x86::Bcd Kind>
struct DecimalInstruction {
    static Flow execute(const Op& op, Live& s)
    {
        const Word ax = word_register<reg::AX>(s);
        switch (Kind) {
        case x86::Bcd::daa:
        case x86::Bcd::das: {
            // DAA with AL = 9A and both flags clear: the low digit A adds 6, and 9A > 99 adds 60,
            // giving AL = 00 with CF and AF set. AH is kept.
            const DecimalAdjust a = Kind == x86::Bcd::daa
                                        ? decimal_adjust_after_add(ax, PcFlags::carry(s), PcFlags::auxiliary(s))
                                        : decimal_adjust_after_subtract(ax, PcFlags::carry(s), PcFlags::auxiliary(s));
            set_word_register<reg::AX>(s, a.ax);
            PcFlags::set<Byte>(s, static_cast<Byte>(a.ax), a.carry, false, a.auxiliary);
            break;
        }
        case x86::Bcd::aaa:
        case x86::Bcd::aas: {
            // AAA on AX = 000B adds 106 to give 0111, and clearing AL's high digit leaves 0101.
            const DecimalAdjust a = ascii_adjust(ax, PcFlags::auxiliary(s), Kind == x86::Bcd::aas);
            set_word_register<reg::AX>(s, a.ax);
            // The mask confines the update to CF and AF, since AAA and AAS keep the other flags.
            set_pc_flags_word(s, static_cast<Word>((a.carry ? CF_BIT : 0) | (a.auxiliary ? AF_BIT : 0)), CF_BIT | AF_BIT);
            break;
        }
        case x86::Bcd::aam:
        case x86::Bcd::aad: {
            // AAM 0 divides by zero: interrupt 0, returning to the AAM.
            if (Kind == x86::Bcd::aam && op.imm == 0) [[unlikely]] {
                // This must come before ascii_adjust_multiply, which divides by op.imm on the
                // host. AX is still unwritten here.
                enter_interrupt(s, 0, op.ip);
                if (frame_split_on) [[unlikely]]
                    note_interrupt_entry(s, op);
                return Flow::leave_to_target;
            }
            // With base 10, AAM turns AL = 3F (63) into AX = 0603, and AAD turns 0603 back into
            // 003F.
            const Word r = Kind == x86::Bcd::aam ? ascii_adjust_multiply(ax, op.imm) : ascii_adjust_divide(ax, op.imm);
            set_word_register<reg::AX>(s, r);
            PcFlags::logic<Byte>(s, static_cast<Byte>(r));
            break;
        }
        }
        return Flow::next;
    }
};

// Entry n is the handler for the Bcd value n, so n must be below the sequence length.
template <std::size_t... K>
Handler decimal_handler_at(unsigned n, std::index_sequence<K...>)
{
    constexpr Handler handlers[] = {handler_of<DecimalInstruction<static_cast<x86::Bcd>(K)>>...};
    return handlers[n];
}

struct SetAlFromCarry {
    static void execute(const Op&, Live& s)
    {
        set_byte_register<reg::AL>(s, PcFlags::carry(s) ? 0xFF : 0);
    }
};

// XLAT: AL = [seg:BX + AL], or [seg:EBX + AL] with the address-size prefix.
template <bool WideAddress>
struct Translate {
    static Flow execute(const Op& op, Live& s)
    {
        const Dword al = byte_register<reg::AL>(s);
        // The sum is formed in 32 bits, so a carry out of bit 15 is still visible to the check or
        // the mask below.
        Dword offset = (WideAddress ? dword_register(s, reg::BX) : word_register<reg::BX>(s)) + al;
        if constexpr (WideAddress) {
            if (offset > 0xFFFF) [[unlikely]] {
                offset_beyond_segment();
                return Flow::stop_here;
            }
        } else {
            // A 16-bit offset wraps within the segment: BX = FFF0 with AL = 20 reads offset 0010.
            offset &= 0xFFFF;
        }
        set_byte_register<reg::AL>(s, load_heard<Byte>(segment_base[op.seg] + offset));
        return Flow::next;
    }
};

}  // namespace

BlockEnd build_bcd(const X86Instruction& insn, Op& op)
{
    // Only AAM and AAD read this, as their number base.
    op.imm = insn.immediate.value;
    op.fn = decimal_handler_at(insn.entry.sub, std::make_index_sequence<6>{});
    return BlockEnd::no;
}

BlockEnd build_salc(const X86Instruction&, Op& op)
{
    op.fn = handler_of<SetAlFromCarry>;
    return BlockEnd::no;
}

BlockEnd build_xlat(const X86Instruction& insn, Op& op)
{
    // The segment is settled at decode time, so the handler only indexes segment_base.
    op.seg = static_cast<std::uint8_t>(insn.prefixes.has_segment ? insn.prefixes.segment : x86::Segment::DS);
    op.fn = insn.address_size == 32 ? handler_of<Translate<true>> : handler_of<Translate<false>>;
    return BlockEnd::no;
}
