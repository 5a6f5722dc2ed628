// The two-byte opcodes (0F xx) a Pentium runs in real mode. Every byte not listed is
// invalid. Also invalid here, although a real Pentium runs them at privilege level 0:
// the descriptor-table and machine-status instructions of 0F 00 and 0F 01 and the moves
// to and from control, debug and test registers (0F 20-26), INVD, WBINVD, WRMSR and
// RDMSR. The guest machine has no protected mode, caches or model registers for them to
// act on, so they stop the run like an unknown opcode.
#include "cpu/x86/opcode_maps.h"

namespace x86 {
namespace {
using enum Operand;
using F = Family;

// clang-format off
constexpr OpcodeRow listed_rows[] = {
    row(0x0F00, "GRP6", Ew, F::group, Group::g6),  row(0x0F01, "GRP7", Ew, F::group, Group::g7),
    row(0x0F06, "CLTS", F::clts),
    row(0x0F31, "RDTSC", F::rdtsc),
    row(0x0F80, "JO", Jz, F::jcc, Cond::o),    row(0x0F81, "JNO", Jz, F::jcc, Cond::no),
    row(0x0F82, "JB", Jz, F::jcc, Cond::b),    row(0x0F83, "JNB", Jz, F::jcc, Cond::nb),
    row(0x0F84, "JZ", Jz, F::jcc, Cond::z),    row(0x0F85, "JNZ", Jz, F::jcc, Cond::nz),
    row(0x0F86, "JBE", Jz, F::jcc, Cond::be),  row(0x0F87, "JNBE", Jz, F::jcc, Cond::nbe),
    row(0x0F88, "JS", Jz, F::jcc, Cond::s),    row(0x0F89, "JNS", Jz, F::jcc, Cond::ns),
    row(0x0F8A, "JP", Jz, F::jcc, Cond::p),    row(0x0F8B, "JNP", Jz, F::jcc, Cond::np),
    row(0x0F8C, "JL", Jz, F::jcc, Cond::l),    row(0x0F8D, "JNL", Jz, F::jcc, Cond::nl),
    row(0x0F8E, "JLE", Jz, F::jcc, Cond::le),  row(0x0F8F, "JNLE", Jz, F::jcc, Cond::nle),
    row(0x0F90, "SETO", Eb, F::setcc, Cond::o),    row(0x0F91, "SETNO", Eb, F::setcc, Cond::no),
    row(0x0F92, "SETB", Eb, F::setcc, Cond::b),    row(0x0F93, "SETNB", Eb, F::setcc, Cond::nb),
    row(0x0F94, "SETZ", Eb, F::setcc, Cond::z),    row(0x0F95, "SETNZ", Eb, F::setcc, Cond::nz),
    row(0x0F96, "SETBE", Eb, F::setcc, Cond::be),  row(0x0F97, "SETNBE", Eb, F::setcc, Cond::nbe),
    row(0x0F98, "SETS", Eb, F::setcc, Cond::s),    row(0x0F99, "SETNS", Eb, F::setcc, Cond::ns),
    row(0x0F9A, "SETP", Eb, F::setcc, Cond::p),    row(0x0F9B, "SETNP", Eb, F::setcc, Cond::np),
    row(0x0F9C, "SETL", Eb, F::setcc, Cond::l),    row(0x0F9D, "SETNL", Eb, F::setcc, Cond::nl),
    row(0x0F9E, "SETLE", Eb, F::setcc, Cond::le),  row(0x0F9F, "SETNLE", Eb, F::setcc, Cond::nle),
    row(0x0FA0, "PUSH", FS, F::push),          row(0x0FA1, "POP", FS, F::pop),
    row(0x0FA2, "CPUID", F::cpuid),
    row(0x0FA3, "BT", Ev, Gv, F::bit_test, BitOp::bt),
    row(0x0FA4, "SHLD", Ev, Gv, Ib, F::double_shift, DoubleShift::shld),
    row(0x0FA5, "SHLD", Ev, Gv, CL, F::double_shift, DoubleShift::shld),
    row(0x0FA8, "PUSH", GS, F::push),          row(0x0FA9, "POP", GS, F::pop),
    row(0x0FAB, "BTS", Ev, Gv, F::bit_test, BitOp::bts),
    row(0x0FAC, "SHRD", Ev, Gv, Ib, F::double_shift, DoubleShift::shrd),
    row(0x0FAD, "SHRD", Ev, Gv, CL, F::double_shift, DoubleShift::shrd),
    row(0x0FAF, "IMUL", Gv, Ev, F::imul),
    row(0x0FB0, "CMPXCHG", Eb, Gb, F::cmpxchg), row(0x0FB1, "CMPXCHG", Ev, Gv, F::cmpxchg),
    row(0x0FB2, "LSS", Gv, Mp, F::load_far_pointer, Segment::SS),
    row(0x0FB3, "BTR", Ev, Gv, F::bit_test, BitOp::btr),
    row(0x0FB4, "LFS", Gv, Mp, F::load_far_pointer, Segment::FS),
    row(0x0FB5, "LGS", Gv, Mp, F::load_far_pointer, Segment::GS),
    row(0x0FB6, "MOVZX", Gv, Eb, F::extend, Extend::zero),  row(0x0FB7, "MOVZX", Gv, Ew, F::extend, Extend::zero),
    row(0x0FBA, "GRP8", Ev, Ib, F::group, Group::g8),
    row(0x0FBB, "BTC", Ev, Gv, F::bit_test, BitOp::btc),
    row(0x0FBC, "BSF", Gv, Ev, F::bit_scan, Scan::bsf),  row(0x0FBD, "BSR", Gv, Ev, F::bit_scan, Scan::bsr),
    row(0x0FBE, "MOVSX", Gv, Eb, F::extend, Extend::sign),  row(0x0FBF, "MOVSX", Gv, Ew, F::extend, Extend::sign),
    row(0x0FC0, "XADD", Eb, Gb, F::xadd),      row(0x0FC1, "XADD", Ev, Gv, F::xadd),
    row(0x0FC7, "GRP9", Mq, F::group, Group::g9),
    row(0x0FC8, "BSWAP", Zv, F::bswap),  row(0x0FC9, "BSWAP", Zv, F::bswap),
    row(0x0FCA, "BSWAP", Zv, F::bswap),  row(0x0FCB, "BSWAP", Zv, F::bswap),
    row(0x0FCC, "BSWAP", Zv, F::bswap),  row(0x0FCD, "BSWAP", Zv, F::bswap),
    row(0x0FCE, "BSWAP", Zv, F::bswap),  row(0x0FCF, "BSWAP", Zv, F::bswap),
};
// clang-format on

constexpr std::array<OpcodeRow, 256> spread_by_opcode()
{
    std::array<OpcodeRow, 256> map{};
    for (unsigned i = 0; i < 256; ++i)
        map[i] = row(static_cast<std::uint16_t>(0x0F00 | i), "??", F::invalid);
    for (const OpcodeRow& listed : listed_rows)
        map[listed.opcode & 0xFF] = listed;
    return map;
}

}  // namespace

const std::array<OpcodeRow, 256> two_byte_map = spread_by_opcode();

}  // namespace x86
