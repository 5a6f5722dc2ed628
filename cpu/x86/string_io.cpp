// The -x machine's string and port instructions. REP repeats every string instruction
// (REPE/REPNE also stop on ZF for CMPS and SCAS); each iteration counts as one execution
// of the instruction, as its cost on a real CPU grows with the count, and the run may
// leave between two iterations when its budget is spent.
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/vga_window.h"
#include "cpu/x86/families.h"
#include "cpu/x86/frame_split.h"
#include "cpu/x86/interrupts.h"
#include "cpu/x86/pc_interface.h"
#include "cpu/x86/stack.h"

namespace {

using x86::X86Instruction;
using x86::StringOp;

enum class Repeat { none, while_equal, while_unequal };

// SI and DI (ESI and EDI with the address-size prefix); CX (ECX) counts.
template <bool Wide>
struct StringIndex {
    static Dword get(const Live& s, unsigned r) { return Wide ? dword_register(s, r) : word_register(s, r); }
    static void set(Live& s, unsigned r, Dword v)
    {
        if constexpr (Wide)
            set_dword_register(s, r, v);
        else
            set_word_register(s, r, static_cast<Word>(v));
    }
};

template <OperandWidth T>
inline T accumulator(const Live& s)
{
    if constexpr (std::is_same_v<T, Dword>)
        return dword_register(s, reg::AX);
    else
        return static_cast<T>(s.ax);
}

template <OperandWidth T>
inline void set_accumulator(Live& s, T v)
{
    if constexpr (std::is_same_v<T, Dword>)
        set_dword_register(s, reg::AX, v);
    else
        FixedRegister<T, 0>::write({}, Op{}, s, v);
}

// A device sees the guest time of the instruction that reaches its port.
template <OperandWidth T>
inline T port_in(const Op& op, std::uint16_t port)
{
    clock_to_instruction(op);
    T v = 0;
    for (unsigned k = 0; k < sizeof(T); ++k)
        v |= static_cast<T>(T{pc_io_read(static_cast<std::uint16_t>(port + k))} << (8 * k));
    if (frame_split_on) [[unlikely]]
        note_port_read(op, port);
    return v;
}

template <OperandWidth T>
inline void port_out(const Op& op, std::uint16_t port, T v)
{
    clock_to_instruction(op);
    for (unsigned k = 0; k < sizeof(T); ++k)
        pc_io_write(static_cast<std::uint16_t>(port + k), static_cast<std::uint8_t>(v >> (8 * k)));
}

__attribute__((preserve_most)) void count_more_iterations(std::uint8_t opcode, std::uint64_t extra)
{
    instruction_count += extra;
    opcode_counts[opcode] += extra;
    engine_budget -= static_cast<std::int64_t>(extra);
}

// The iterations a REP may run within the engine's budget (the instructions of its
// block before it are not taken from the budget yet), or within a single step's limit,
// so that a run ends on time for an interrupt even inside a long REP.
inline std::uint64_t iteration_limit(const Op& op)
{
    if (!op.block->counted)
        return step_iteration_limit;
    return engine_budget > op.index ? static_cast<std::uint64_t>(engine_budget - op.index) : 1;
}

// One string instruction, repeated or not. The source is seg:SI (op.seg, DS unless
// overridden), the destination ES:DI.
template <StringOp S, OperandWidth T, bool WideAddress, Repeat R, bool Repeated>
struct StringInstruction {
    using Index = StringIndex<WideAddress>;

    static constexpr bool uses_si = S == StringOp::movs || S == StringOp::lods || S == StringOp::cmps || S == StringOp::outs;
    static constexpr bool uses_di = S != StringOp::lods && S != StringOp::outs;

    // False when a 32-bit offset that the instruction uses lies past the segment: an
    // unused ESI or EDI may hold anything.
    [[gnu::always_inline]] static bool one(const Op& op, Live& s)
    {
        const Dword si = uses_si ? Index::get(s, reg::SI) : 0, di = uses_di ? Index::get(s, reg::DI) : 0;
        if (WideAddress && ((si | di) > 0xFFFF)) [[unlikely]]
            return false;
        const std::uint32_t source = wrap_address(segment_base[op.seg] + si);
        const std::uint32_t destination = wrap_address(segment_base[0] + di);
        const Dword step = cpu.DF != 0 ? static_cast<Dword>(-static_cast<std::int32_t>(sizeof(T))) : sizeof(T);
        const Dword mask = WideAddress ? 0xFFFFFFFFu : 0xFFFFu;
        switch (S) {
        case StringOp::movs: store_guest<T>(destination, load_pc<T>(source)); break;
        case StringOp::stos: store_guest<T>(destination, accumulator<T>(s)); break;
        case StringOp::lods: set_accumulator<T>(s, load_pc<T>(source)); break;
        case StringOp::cmps: PcAlu::Cmp::apply<T>(s, load_pc<T>(source), load_pc<T>(destination)); break;
        case StringOp::scas: PcAlu::Cmp::apply<T>(s, accumulator<T>(s), load_pc<T>(destination)); break;
        case StringOp::ins: store_guest<T>(destination, port_in<T>(op, word_register<reg::DX>(s))); break;
        case StringOp::outs: port_out<T>(op, word_register<reg::DX>(s), load_pc<T>(source)); break;
        }
        if constexpr (uses_si)
            Index::set(s, reg::SI, (si + step) & mask);
        if constexpr (uses_di) {
            if constexpr (WideAddress)
                Index::set(s, reg::DI, di + step);
            else
                step_word_register<reg::DI>(s, static_cast<std::int32_t>(step));
        }
        return true;
    }

    static Flow execute(const Op& op, Live& s)
    {
        if constexpr (!Repeated) {
            if (!one(op, s))
                return beyond_segment();
            return Flow::next;
        } else {
            // Every REP stores or loads, so may meet a watch; the loop looks for one only
            // while watches are set.
            if (any_watch_marked) [[unlikely]]
                return repeat_watched(op, s);
            return repeat<false>(op, s);
        }
    }

    // Apart from the hot loop, which keeps its registers to itself.
    [[gnu::cold, gnu::noinline]] static Flow repeat_watched(const Op& op, Live& s) { return repeat<true>(op, s); }

    template <bool WatchStops>
    [[gnu::always_inline]] static Flow repeat(const Op& op, Live& s)
    {
        {
            const Dword mask = WideAddress ? 0xFFFFFFFFu : 0xFFFFu;
            const std::uint64_t limit = iteration_limit(op);
            std::uint64_t iterations = 0;
            Dword count = Index::get(s, reg::CX) & mask;
            while (count != 0) {
                if (iterations == limit) {
                    // Interrupted between two iterations, as a CPU is: IP stays on the
                    // instruction, which goes on with CX where it is.
                    count_more_iterations(op.opcode, iterations - 1);
                    return Flow::stop_here;
                }
                if (!one(op, s))
                    return beyond_segment();
                ++iterations;
                count = (count - 1) & mask;
                Index::set(s, reg::CX, count);
                // A watched write or read stops the run after its iteration: one stop
                // per instruction, CX, SI and DI where that iteration left them.
                if (WatchStops && engine_stop == EngineStop::watch) [[unlikely]] {
                    if (count == 0)
                        break;
                    count_more_iterations(op.opcode, iterations - 1);
                    return Flow::stop_here;
                }
                if constexpr (R == Repeat::while_equal)
                    if (!PcFlags::zero(s))
                        break;
                if constexpr (R == Repeat::while_unequal)
                    if (PcFlags::zero(s))
                        break;
            }
            if (iterations > 1)
                count_more_iterations(op.opcode, iterations - 1);
            return Flow::next;
        }
    }

    static Flow beyond_segment()
    {
        offset_beyond_segment();
        return Flow::stop_here;
    }
};

template <StringOp S, OperandWidth T, bool Wide>
Handler string_handler(x86::Rep rep)
{
    constexpr bool compares = S == StringOp::cmps || S == StringOp::scas;
    if (rep == x86::Rep::none)
        return handler_of<StringInstruction<S, T, Wide, Repeat::none, false>>;
    if (!compares)
        return handler_of<StringInstruction<S, T, Wide, Repeat::none, true>>;
    if (rep == x86::Rep::rep)
        return handler_of<StringInstruction<S, T, Wide, Repeat::while_equal, true>>;
    return handler_of<StringInstruction<S, T, Wide, Repeat::while_unequal, true>>;
}

template <StringOp S>
Handler string_handler_for(const X86Instruction& insn)
{
    return with_width(insn.operand_size, [&]<class T>() {
        return insn.address_size == 32 ? string_handler<S, T, true>(insn.prefixes.rep)
                                       : string_handler<S, T, false>(insn.prefixes.rep);
    });
}

inline Flow after_port(std::uint16_t port) { return port_moves_events(port) ? Flow::leave_after : Flow::next; }

template <OperandWidth T, bool FromDx>
struct PortIn {
    static Flow execute(const Op& op, Live& s)
    {
        const std::uint16_t port = FromDx ? word_register<reg::DX>(s) : static_cast<std::uint16_t>(op.imm);
        set_accumulator<T>(s, port_in<T>(op, port));
        return after_port(port);
    }
};

template <OperandWidth T, bool ToDx>
struct PortOut {
    static Flow execute(const Op& op, Live& s)
    {
        const std::uint16_t port = ToDx ? word_register<reg::DX>(s) : static_cast<std::uint16_t>(op.imm);
        port_out<T>(op, port, accumulator<T>(s));
        return after_port(port);
    }
};

template <template <class, bool> class Instr>
Handler port_handler(const X86Instruction& insn, Op& op, bool through_dx)
{
    op.imm = insn.immediate.value & 0xFF;
    return with_width(insn.operand_size, [&]<class T>() {
        return through_dx ? handler_of<Instr<T, true>> : handler_of<Instr<T, false>>;
    });
}

}  // namespace

BlockEnd build_string(const X86Instruction& insn, Op& op)
{
    op.seg = static_cast<std::uint8_t>(insn.prefixes.has_segment ? insn.prefixes.segment : x86::Segment::DS);
    switch (static_cast<StringOp>(insn.entry.sub)) {
    case StringOp::movs: op.fn = string_handler_for<StringOp::movs>(insn); break;
    case StringOp::cmps: op.fn = string_handler_for<StringOp::cmps>(insn); break;
    case StringOp::stos: op.fn = string_handler_for<StringOp::stos>(insn); break;
    case StringOp::lods: op.fn = string_handler_for<StringOp::lods>(insn); break;
    case StringOp::scas: op.fn = string_handler_for<StringOp::scas>(insn); break;
    case StringOp::ins: op.fn = string_handler_for<StringOp::ins>(insn); break;
    case StringOp::outs: op.fn = string_handler_for<StringOp::outs>(insn); break;
    }
    return BlockEnd::no;
}

// Port accesses end the block; those that may raise an interrupt or move a timed event
// leave the engine too (port_moves_events), so that the run loop sees it at the next
// instruction.
BlockEnd build_in(const X86Instruction& insn, Op& op)
{
    op.fn = port_handler<PortIn>(insn, op, insn.entry.operands[1] == x86::Operand::DX);
    return BlockEnd::yes;
}

BlockEnd build_out(const X86Instruction& insn, Op& op)
{
    op.fn = port_handler<PortOut>(insn, op, insn.entry.operands[0] == x86::Operand::DX);
    return BlockEnd::yes;
}
