// The -x machine's multiply and divide families: the F6/F7 group (TEST, NOT, NEG, MUL,
// IMUL, DIV, IDIV on AL, AX or EAX and their extensions) and IMUL with a destination
// register (0F AF, 69, 6B).
#include "cpu/x86/arith_rules.h"
#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"
#include "cpu/x86/frame_split.h"
#include "cpu/x86/stack.h"

namespace {

using x86::X86Instruction;

// The accumulator and its extension: AL with AH, AX with DX, EAX with EDX.
template <OperandWidth T>
using Accumulator = FixedRegister<T, reg::AX>;
template <OperandWidth T>
using Extension = std::conditional_t<std::is_same_v<T, Byte>, FixedRegister<Byte, reg::AH>, FixedRegister<T, reg::DX>>;

template <OperandWidth T>
std::uint64_t double_width_dividend(const Live& s)
{
    return (std::uint64_t{Extension<T>::read({}, Op{}, s)} << width_bits<T>) | Accumulator<T>::read({}, Op{}, s);
}

template <OperandWidth T>
void set_double_width(Live& s, T low, T high)
{
    Accumulator<T>::write({}, Op{}, s, low);
    Extension<T>::write({}, Op{}, s, high);
}

template <class Form>
struct Invert {
    static void execute(const Op& op, Live& s)
    {
        const auto at = Form::locate(op, s);
        Form::write(at, op, s, static_cast<typename Form::Value>(~Form::read(at, op, s)));
    }
};

template <class Form>
struct Negate {
    static void execute(const Op& op, Live& s)
    {
        using T = typename Form::Value;
        const auto at = Form::locate(op, s);
        Form::write(at, op, s, PcFlags::subtract<T>(s, 0, Form::read(at, op, s), 0));
    }
};

// SF, ZF and PF come from the low half, as on the CPUs QEMU models; AF reads 0.
template <OperandWidth T>
void set_product_flags(Live& s, const Product<T>& p)
{
    PcFlags::set<T>(s, p.low, p.significant, p.significant);
}

template <class Form, bool Signed>
struct MultiplyAccumulator {
    static void execute(const Op& op, Live& s)
    {
        using T = typename Form::Value;
        const T a = Accumulator<T>::read({}, op, s), b = Form::read(Form::locate(op, s), op, s);
        const Product<T> p = Signed ? signed_product<T>(a, b) : unsigned_product<T>(a, b);
        set_double_width<T>(s, p.low, p.high);
        set_product_flags(s, p);
    }
};

// A zero divisor or a quotient too large raises interrupt 0 with the return address on
// the dividing instruction, as on a 286 and later. The flags keep their values.
template <class Form, bool Signed>
struct DivideAccumulator {
    static Flow execute(const Op& op, Live& s)
    {
        using T = typename Form::Value;
        const T divisor = Form::read(Form::locate(op, s), op, s);
        const std::uint64_t dividend = double_width_dividend<T>(s);
        std::optional<Quotient<T>> q;
        if constexpr (Signed) {
            constexpr unsigned unused = 64 - 2 * width_bits<T>;
            const std::int64_t signed_dividend = static_cast<std::int64_t>(dividend << unused) >> unused;
            q = signed_quotient<T>(signed_dividend, divisor);
        } else {
            q = unsigned_quotient<T>(dividend, divisor);
        }
        if (!q) [[unlikely]] {
            enter_interrupt(s, 0, op.ip);
            if (frame_split_on) [[unlikely]]
                note_interrupt_entry(s, op);
            return Flow::leave_to_target;
        }
        if constexpr (std::is_same_v<T, Byte>)
            set_word_register<reg::AX>(s, static_cast<Word>(q->quotient | (q->remainder << 8)));
        else
            set_double_width<T>(s, q->quotient, q->remainder);
        return Flow::next;
    }
};

template <class F>
using MultiplyUnsigned = MultiplyAccumulator<F, false>;
template <class F>
using MultiplySigned = MultiplyAccumulator<F, true>;
template <class F>
using DivideUnsigned = DivideAccumulator<F, false>;
template <class F>
using DivideSigned = DivideAccumulator<F, true>;

template <class D, class S>
using TestOf = Binary<PcAlu::Test, D, S>;

// IMUL r, r/m and IMUL r, r/m, imm: the low half in the register; CF = OF as for the
// one-operand form.
template <class R, class Rm, bool WithImmediate>
struct MultiplyInto {
    static void execute(const Op& op, Live& s)
    {
        using T = typename R::Value;
        const T b = Rm::read(Rm::locate(op, s), op, s);
        const T a = WithImmediate ? static_cast<T>(op.imm) : R::read({}, op, s);
        const Product<T> p = signed_product<T>(a, b);
        R::write({}, op, s, p.low);
        set_product_flags(s, p);
    }
};

}  // namespace

BlockEnd build_unary(const X86Instruction& insn, Op& op)
{
    const auto kind = static_cast<x86::Unary>(insn.entry.sub);
    if (kind == x86::Unary::test)
        return built(op, two_operand_handler_sized<TestOf>(insn, op));
    return built(op, with_width(insn.operand_size, [&]<class T>() -> Handler {
                     switch (kind) {
                     case x86::Unary::not_: return one_operand_handler<T, Invert>(insn, op);
                     case x86::Unary::neg: return one_operand_handler<T, Negate>(insn, op);
                     case x86::Unary::mul: return one_operand_handler<T, MultiplyUnsigned>(insn, op);
                     case x86::Unary::imul: return one_operand_handler<T, MultiplySigned>(insn, op);
                     case x86::Unary::div: return one_operand_handler<T, DivideUnsigned>(insn, op);
                     case x86::Unary::idiv: return one_operand_handler<T, DivideSigned>(insn, op);
                     default: return nullptr;
                     }
                 }));
}

BlockEnd build_imul(const X86Instruction& insn, Op& op)
{
    const bool immediate = insn.entry.operands[2] != x86::Operand::none;
    op.imm = static_cast<std::uint32_t>(insn.immediate.signed_value());
    return built(op, with_width(insn.operand_size, [&]<class T>() -> Handler {
                     if constexpr (std::is_same_v<T, Byte>) {
                         return nullptr;
                     } else {
                         return with_pc_rm<T>(insn, op, [&]<class Rm>() {
                             return with_pc_reg<T>(insn.reg(), op, [&]<class R>() {
                                 return immediate ? pc_handler<MultiplyInto<R, Rm, true>, Rm>()
                                                  : pc_handler<MultiplyInto<R, Rm, false>, Rm>();
                             });
                         });
                     }
                 }));
}
