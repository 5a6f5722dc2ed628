// One row of the real-mode Pentium opcode maps: the mnemonic, the operands in Intel's
// notation and the executor key (a family and a small operation value). The decoder, the
// executor and the disassembler all read these rows, so they cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace x86 {

// Intel's operand notation. E: ModRM r/m (register or memory); G: ModRM reg; S: reg as a
// segment register; M: r/m that must be memory; I: immediate; J: relative branch; O: a
// direct offset with no ModRM; A: a far pointer; Z: the register in the opcode's low bits;
// X and Y: the string source DS:SI and destination ES:DI. b = byte, w = word, v = word or
// doubleword by operand size, z = the same for immediates (never 64 bits here).
enum class Operand : std::uint8_t {
    none,
    Eb, Ew, Ev,
    Gb, Gw, Gv,
    Sw,
    Ib, Ibs, Iw, Iz,  // Ibs: a byte sign-extended to the operand size
    Jb, Jz,
    M, Mp, Ma, Mq,    // any memory, far pointer, BOUND's pair, CMPXCHG8B's quadword
    Ap, Ob, Ov,
    Zb, Zv,
    Xb, Xv, Yb, Yv,
    AL, CL, DX, eAX, One,
    ES, CS, SS, DS, FS, GS,
    Fx,               // an x87 ModRM form; its text comes from the x87 table
};

// The executor's handler families. The sub value of a row picks the operation within it.
enum class Family : std::uint8_t {
    invalid,          // no instruction: the CPU stops with "Instruction INCONNUE"
    prefix,           // sub: Prefix
    two_byte,         // 0F: the next byte selects from the two-byte map
    group,            // sub: Group; the ModRM reg field selects the operation
    alu,              // sub: Alu
    test,
    inc_dec,          // sub: IncDec
    unary,            // sub: Unary (F6/F7 group)
    shift,            // sub: Shift
    double_shift,     // sub: DoubleShift
    imul,             // IMUL with a destination register (two and three operands)
    mov,
    extend,           // sub: Extend (MOVZX, MOVSX)
    lea,
    xchg,
    xadd,
    cmpxchg,
    cmpxchg8b,
    push,
    pop,
    pusha,
    popa,
    pushf,
    popf,
    enter,
    leave,
    load_far_pointer, // sub: the segment register loaded (Segment)
    jcc,              // sub: Cond
    setcc,            // sub: Cond
    jmp,              // near or far from the operand kind
    call,
    ret,              // sub: Ret
    loop,             // sub: Loop; counts CX, or ECX with the address-size prefix
    interrupt,        // sub: Interrupt
    iret,
    string,           // sub: StringOp
    in,
    out,
    flag,             // sub: FlagOp
    convert,          // sub: Convert
    bcd,              // sub: Bcd
    xlat,
    salc,
    bound,
    bit_test,         // sub: BitOp
    bit_scan,         // sub: Scan
    bswap,
    cpuid,
    rdtsc,
    clts,
    hlt,
    nop,
    wait,
    x87,              // sub: the opcode's low three bits (D8-DF)
};

// Sub values, each in the encoding's own order where it has one (the ModRM reg field, the
// condition nibble), so that sub = field.
enum class Prefix : std::uint8_t { es, cs, ss, ds, fs, gs, operand_size, address_size, lock, repne, rep };
enum class Alu : std::uint8_t { add, or_, adc, sbb, and_, sub, xor_, cmp };
enum class Shift : std::uint8_t { rol, ror, rcl, rcr, shl, shr, sal, sar };
enum class Unary : std::uint8_t { test, not_ = 2, neg, mul, imul, div, idiv };
enum class IncDec : std::uint8_t { inc, dec };
enum class Cond : std::uint8_t { o, no, b, nb, z, nz, be, nbe, s, ns, p, np, l, nl, le, nle };
enum class Ret : std::uint8_t { near, far };
enum class Loop : std::uint8_t { loopne, loope, loop, jcxz };
enum class Interrupt : std::uint8_t { int3, int_n, into, int1 };
enum class StringOp : std::uint8_t { movs, cmps, stos, lods, scas, ins, outs };
enum class FlagOp : std::uint8_t { clc, stc, cli, sti, cld, std, cmc, sahf, lahf };
enum class Convert : std::uint8_t { cbw, cwd };
enum class Bcd : std::uint8_t { daa, das, aaa, aas, aam, aad };
enum class BitOp : std::uint8_t { bt, bts, btr, btc };
enum class Scan : std::uint8_t { bsf, bsr };
enum class DoubleShift : std::uint8_t { shld, shrd };
enum class Extend : std::uint8_t { zero, sign };
// Segment registers in their encoding order (the Sw field, the prefixes' order).
enum class Segment : std::uint8_t { ES, CS, SS, DS, FS, GS };
enum class Group : std::uint8_t { g1, g1a, g2, g3b, g3v, g4, g5, g6, g7, g8, g9, g11b, g11v };

struct OpcodeRow {
    std::uint16_t opcode = 0;       // one byte, or 0x0F00 | the second byte
    const char* mnemonic = "";      // "PUSHA|PUSHAD": the 16-bit and 32-bit names
    std::array<Operand, 3> operands{};
    Family family = Family::invalid;
    std::uint8_t sub = 0;

    constexpr bool valid() const { return family != Family::invalid; }
};

namespace row_parts {
constexpr void put(OpcodeRow& r, int& n, Operand o) { r.operands[static_cast<std::size_t>(n++)] = o; }
constexpr void put(OpcodeRow& r, int&, Family f) { r.family = f; }
constexpr void put(OpcodeRow& r, int&, int sub) { r.sub = static_cast<std::uint8_t>(sub); }
template <class Sub>
    requires std::is_enum_v<Sub>
constexpr void put(OpcodeRow& r, int&, Sub sub) { r.sub = static_cast<std::uint8_t>(sub); }
}  // namespace row_parts

// row(0x00, "ADD", Eb, Gb, Family::alu, Alu::add): the operands, then the family, then
// the sub value if the family has one.
template <class... Parts>
constexpr OpcodeRow row(std::uint16_t opcode, const char* mnemonic, Parts... parts)
{
    OpcodeRow r;
    r.opcode = opcode;
    r.mnemonic = mnemonic;
    int n = 0;
    (row_parts::put(r, n, parts), ...);
    return r;
}

}  // namespace x86
