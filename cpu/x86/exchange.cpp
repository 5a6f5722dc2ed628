// The -x machine's exchanging arithmetic: XADD, CMPXCHG and CMPXCHG8B. LOCK changes
// nothing here, as there is one processor and no bus to hold.
#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"
#include "cpu/x86/stack.h"

namespace {

using x86::X86Instruction;

// XADD: the sum into r/m, the old r/m into the register; the flags of the ADD. With the
// same register on both sides, the sum wins.
template <class Rm, class R>
struct ExchangeAdd {
    static void execute(const Op& op, Live& s)
    {
        using T = typename Rm::Value;
        const auto at = Rm::locate(op, s);
        const T d = Rm::read(at, op, s);
        const T sum = PcFlags::add<T>(s, d, R::read({}, op, s), 0);
        R::write({}, op, s, d);
        Rm::write(at, op, s, sum);
    }
};

// CMPXCHG: the flags of CMP accumulator, r/m; when equal r/m takes the register, else the
// accumulator takes r/m.
template <class Rm, class R>
struct CompareExchange {
    static void execute(const Op& op, Live& s)
    {
        using T = typename Rm::Value;
        using A = FixedRegister<T, reg::AX>;
        const auto at = Rm::locate(op, s);
        const T d = Rm::read(at, op, s);
        const T a = A::read({}, op, s);
        PcFlags::subtract<T>(s, a, d, 0);
        if (a == d)
            Rm::write(at, op, s, R::read({}, op, s));
        else
            A::write({}, op, s, d);
    }
};

// CMPXCHG8B: EDX:EAX against the quadword; equal, it takes ECX:EBX and ZF = 1; else
// EDX:EAX takes it and ZF = 0. No other flag changes.
template <class M>
struct CompareExchange8 {
    static void execute(const Op& op, Live& s)
    {
        const std::uint32_t at = M::locate(op, s).linear;
        const Dword low = load_heard<Dword>(at), high = load_heard<Dword>(at + 4);
        const bool equal = low == dword_register(s, reg::AX) && high == dword_register(s, reg::DX);
        if (equal) {
            store_guest<Dword>(at, dword_register(s, reg::BX));
            store_guest<Dword>(at + 4, dword_register(s, reg::CX));
        } else {
            set_dword_register(s, reg::AX, low);
            set_dword_register(s, reg::DX, high);
        }
        set_pc_flags_word(s, equal ? 0x40 : 0, 0x40);
    }
};

template <template <class, class> class Instr>
Handler rm_reg_handler(const X86Instruction& insn, Op& op)
{
    return with_width(insn.operand_size, [&]<class T>() {
        return with_pc_rm<T>(insn, op, [&]<class Rm>() {
            return with_pc_reg<T>(insn.reg(), op, []<class R>() { return pc_handler<Instr<Rm, R>, Rm>(); });
        });
    });
}

}  // namespace

BlockEnd build_xadd(const X86Instruction& insn, Op& op) { return built(op, rm_reg_handler<ExchangeAdd>(insn, op)); }

BlockEnd build_cmpxchg(const X86Instruction& insn, Op& op)
{
    return built(op, rm_reg_handler<CompareExchange>(insn, op));
}

BlockEnd build_cmpxchg8b(const X86Instruction& insn, Op& op)
{
    return built(op, with_pc_rm<Dword>(insn, op, []<class M>() -> Handler {
                     if constexpr (M::in_memory)
                         return pc_handler<CompareExchange8<M>, M>();
                     else
                         return nullptr;
                 }));
}
