// The -x machine's decoder: one instruction through the description's decoder, then the
// family's builder, from a table in the order of the families.
#include <cstdio>

#include "cpu/engine/execute.h"
#include "cpu/engine/unknown.h"
#include "cpu/x86/operation_decoder.h"
#include "cpu/x86/families.h"
#include "cpu/x86/operands.h"
#include "cpu/x86/pc_interface.h"

namespace {

using x86::Family;
using x86::X86Instruction;

// The family is stored only for the compile-time check; at run time an entry is found by its index
// alone, so its place in the table decides which builder runs.
struct FamilyEntry {
    Family family;
    PcBuilder build;
};

constexpr FamilyEntry family(Family f, PcBuilder b) { return {f, b}; }

// clang-format off
constexpr FamilyEntry family_builders[] = {
    family(Family::invalid, build_invalid),        family(Family::prefix, build_invalid),
    family(Family::two_byte, build_invalid),       family(Family::group, build_invalid),
    family(Family::alu, build_alu),                family(Family::test, build_test),
    family(Family::inc_dec, build_inc_dec),        family(Family::unary, build_unary),
    family(Family::shift, build_shift),            family(Family::double_shift, build_double_shift),
    family(Family::imul, build_imul),              family(Family::mov, build_mov),
    family(Family::extend, build_extend),          family(Family::lea, build_lea),
    family(Family::xchg, build_xchg),              family(Family::xadd, build_xadd),
    family(Family::cmpxchg, build_cmpxchg),        family(Family::cmpxchg8b, build_cmpxchg8b),
    family(Family::push, build_push),              family(Family::pop, build_pop),
    family(Family::pusha, build_pusha),            family(Family::popa, build_popa),
    family(Family::pushf, build_pushf),            family(Family::popf, build_popf),
    family(Family::enter, build_enter),            family(Family::leave, build_leave),
    family(Family::load_far_pointer, build_load_far_pointer), family(Family::jcc, build_jcc),
    family(Family::setcc, build_setcc),            family(Family::jmp, build_jmp),
    family(Family::call, build_call),              family(Family::ret, build_ret),
    family(Family::loop, build_loop),              family(Family::interrupt, build_interrupt),
    family(Family::iret, build_iret),              family(Family::string, build_string),
    family(Family::in, build_in),                  family(Family::out, build_out),
    family(Family::flag, build_flag),              family(Family::convert, build_convert),
    family(Family::bcd, build_bcd),                family(Family::xlat, build_xlat),
    family(Family::salc, build_salc),              family(Family::bound, build_bound),
    family(Family::bit_test, build_bit_test),      family(Family::bit_scan, build_bit_scan),
    family(Family::bswap, build_bswap),            family(Family::cpuid, build_cpuid),
    family(Family::rdtsc, build_rdtsc),            family(Family::clts, build_clts),
    family(Family::hlt, build_hlt),                family(Family::nop, build_nop),
    family(Family::wait, build_nop),               family(Family::x87, build_x87),
};
// clang-format on

constexpr bool every_family_in_order()
{
    // A swapped or missing line shows here as the first entry whose family number differs from its
    // index.
    for (unsigned i = 0; i < std::size(family_builders); ++i)
        if (static_cast<unsigned>(family_builders[i].family) != i)
            return false;
    // The loop alone would accept a table that stops short. This size test closes that gap, and it
    // counts on x87 staying the last family of the enum.
    return std::size(family_builders) == static_cast<unsigned>(Family::x87) + 1;
}
static_assert(every_family_in_order(), "the family table is out of order");

// The handler for bytes that are no instruction. It reports when it runs, not when it is decoded,
// so bad bytes decoded ahead do no harm unless the guest reaches them.
struct InvalidInstruction {
    static Flow execute(const Op&, Live&)
    {
        unknown_instruction();
        return Flow::stop_here;
    }
};

}  // namespace

// Serves as the table's builder for the families that are no instruction by themselves, and
// build_double_shift falls back on it. The block ends here because the handler stops the run.
BlockEnd build_invalid(const X86Instruction&, Op& op)
{
    op.fn = handler_of<InvalidInstruction>;
    return BlockEnd::yes;
}

// Only reports: the string instructions call it for a 32-bit offset above FFFFh and return
// Flow::stop_here themselves.
void offset_beyond_segment() { stop_emulation("Adresse au-dela de 64 Ko dans le segment\n"); }

BlockEnd decode_pc_instruction(DecodeCursor& c, Op& op)
{
    op.ip = c.pos;
    // Copied before the cursor moves: the reader below and the new position are both counted from
    // the instruction's first byte.
    const std::uint16_t cs = c.cs, start = c.pos;
    // The cast wraps the offset at 64 KB within CS: with start = FFFEh, byte 3 is read at offset
    // 0001h of the same segment, not in the next one.
    const X86Instruction insn = x86::decode_x86(
        [cs, start](unsigned k) { return guest_memory[linear_address(cs, static_cast<std::uint16_t>(start + k))]; },
        start);
    c.pos = static_cast<std::uint16_t>(start + insn.length);
    c.reads += insn.length;
    op.opcode = insn.counted_opcode;
    // Defaults for builders that set no address: no base, no index, and segment 3, which is DS in
    // the x86 numbering. They must come before the builder runs, or they would erase what it
    // stored.
    op.base = op.index_reg = NO_ADDRESS_REGISTER;
    op.seg = 3;
    BlockEnd end;
    // The opcode starts after the prefixes: with one prefix, bytes 1 and 2 are compared. This test
    // precedes insn.valid, so 0F FF reaches the host whatever the decoder made of it.
    if (insn.bytes[insn.prefixes.count] == 0x0F && insn.bytes[insn.prefixes.count + 1] == 0xFF)
        end = build_host_service(insn, c, op);
    else if (!insn.valid)
        end = build_invalid(insn, op);
    else
        end = family_builders[static_cast<unsigned>(insn.entry.family)].build(insn, op);
    // Taken after the build, since build_host_service gets the cursor by reference and can move
    // it.
    op.next_ip = c.pos;
    return end;
}
