// The -x machine's shift family: ROL ROR RCL RCR SHL SHR SAL SAR by 1, by CL and by an
// immediate (D0-D3, C0, C1), and SHLD/SHRD by an immediate or CL. Counts are masked to
// 5 bits, as on a 286 and later.
#include <utility>

#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"
#include "cpu/x86/shift_rules.h"

namespace {

using x86::X86Instruction;

struct CountOne {
    static unsigned count(const Op&, const Live&) { return 1; }
};
// CL is read when the instruction runs, so one decoded operation serves different counts. CL = 33
// shifts by 1; CL = 32 gives 0, which changes nothing.
struct CountCl {
    static unsigned count(const Op&, const Live& s) { return byte_register<reg::CL>(s) & 31u; }
};
struct CountImmediate {
    static unsigned count(const Op& op, const Live&) { return op.imm & 31; }
};

// Turns the count's operand kind into a type at decode time, so the handler needs no test for it.
// Every kind other than One and CL is taken as an immediate, for which the builder must have
// filled op.imm.
template <class Then>
Handler with_count(x86::Operand kind, Then then)
{
    switch (kind) {
    case x86::Operand::One: return then.template operator()<CountOne>();
    case x86::Operand::CL: return then.template operator()<CountCl>();
    default: return then.template operator()<CountImmediate>();
    }
}

// The result and flags of a shift that ran: rotates change CF and OF alone.
template <OperandWidth T>
void set_shift_flags(Live& s, const ShiftOutcome<T>& o, bool rotate)
{
    if (rotate)
        PcFlags::set_carry_overflow(s, o.carry, o.overflow);
    else
        PcFlags::set<T>(s, o.result, o.carry, o.overflow);
}

template <x86::Shift Kind, class Form, class Count>
struct ShiftInstruction {
    static void execute(const Op& op, Live& s)
    {
        using T = typename Form::Value;
        const unsigned count = Count::count(op, s);
        // Leaves before the operand is located or read. The rules also depend on this: they shift
        // by count - 1, which would wrap around for 0.
        if (count == 0)
            return;
        const auto at = Form::locate(op, s);
        // For example SHL of the byte 81h by 1 gives 02h with CF = 1, and OF = 1 because the new
        // top bit differs from CF.
        const ShiftOutcome<T> o = shift_rule<Kind, T>(Form::read(at, op, s), count, PcFlags::carry(s));
        if (!o.happened)  // RCL and RCR by a multiple of 9 or 17
            return;
        Form::write(at, op, s, o.result);
        set_shift_flags(s, o, is_rotate(Kind));
    }
};

// Expands to one handler for each value of K and picks by number, so the order is that of
// x86::Shift. kind is not checked here and must be below the length of the sequence.
template <class Form, class Count, std::size_t... K>
Handler shift_handler_at(unsigned kind, std::index_sequence<K...>)
{
    constexpr Handler handlers[] = {pc_handler<ShiftInstruction<static_cast<x86::Shift>(K), Form, Count>, Form>()...};
    return handlers[kind];
}

template <bool Left, class Rm, class R, class Count>
struct DoubleShift {
    static void execute(const Op& op, Live& s)
    {
        using T = typename Rm::Value;
        const unsigned count = Count::count(op, s);
        if (count == 0)
            return;
        const auto at = Rm::locate(op, s);
        // The register operand needs no location, hence the empty braces. SHLD of 1234h with ABCDh
        // by 4 gives 234Ah: the last bit shifted out is 1, so CF = 1, and the top bit goes from 1
        // to 0, so OF = 1.
        const ShiftOutcome<T> o = double_shift_rule<T, Left>(Rm::read(at, op, s), R::read({}, op, s), count);
        Rm::write(at, op, s, o.result);
        set_shift_flags(s, o, false);
    }
};

}  // namespace

BlockEnd build_shift(const X86Instruction& insn, Op& op)
{
    op.imm = insn.immediate.value;
    op.fn = with_width(insn.operand_size, [&]<class T>() {
        return with_pc_rm<T>(insn, op, [&]<class Rm>() {
            return with_count(insn.entry.operands[1], [&]<class Count>() {
                return shift_handler_at<Rm, Count>(insn.entry.sub, std::make_index_sequence<8>{});
            });
        });
    });
    return BlockEnd::no;
}

BlockEnd build_double_shift(const X86Instruction& insn, Op& op)
{
    op.imm = insn.immediate.value;
    const bool left = static_cast<x86::DoubleShift>(insn.entry.sub) == x86::DoubleShift::shld;
    op.fn = with_width(insn.operand_size, [&]<class T>() -> Handler {
        // with_width needs an answer for bytes too, but double_shift_rule is laid out for 16 and
        // 32 bits only. The null handler stands for "no such instruction" and is caught below.
        if constexpr (std::is_same_v<T, Byte>) {
            return nullptr;
        } else {
            return with_pc_rm<T>(insn, op, [&]<class Rm>() {
                return with_pc_reg<T>(insn.reg(), op, [&]<class R>() {
                    return with_count(insn.entry.operands[2], [&]<class Count>() {
                        return left ? pc_handler<DoubleShift<true, Rm, R, Count>, Rm>()
                                    : pc_handler<DoubleShift<false, Rm, R, Count>, Rm>();
                    });
                });
            });
        }
    });
    // A null handler must not stay in the operation, so it becomes the invalid instruction, which
    // also ends the block.
    if (op.fn == nullptr)
        return build_invalid(insn, op);
    return BlockEnd::no;
}
