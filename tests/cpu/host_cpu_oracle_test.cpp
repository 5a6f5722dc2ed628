// The -x CPU's integer forms against the host CPU itself: every form of the integer
// families in the opcode maps, run on random operands and flags by the -x machine and
// natively (tests/cpu/host_cpu.h), compared register by register and flag by flag: from
// registers, single-stepped and in a decoded block; with the r/m operand in memory; and
// the rotates and shifts at every count 0-31. Only the flags Intel leaves undefined are
// masked (the table differential.h shares with the Unicorn comparison). DAA, DAS, AAA,
// AAS, AAM, AAD and SALC, which the host's 64-bit mode lacks, run in its compatibility
// mode (and are left out where the kernel runs no 32-bit code).
//
// Left out: forms that read or write ESP (the host's stack pointer stays its own), and
// an instruction that raises an interrupt (compatibility_mode_oracle_test.cpp has them:
// DIV, IDIV, AAM 0, BOUND, INTO, and PUSHA, POPA, LES and LDS with their stack and
// memory), and the results Intel leaves undefined: a 16-bit double shift past 16, a
// 16-bit BSWAP, the destination of BSF and BSR of zero.
#include <map>
#include <set>

#include "tests/cpu/host_oracle.h"

namespace {

using namespace host_oracle;
using x86::Operand;

TEST_F(HostCpuOracle, EveryIntegerRegisterFormAgrees)
{
    std::mt19937 random(20261226);
    const std::vector<OracleForm> forms = oracle_forms();
    ASSERT_GT(forms.size(), 150u);
    std::map<std::string, unsigned> ran;
    std::set<Family> families;
    std::string failures;
    unsigned failed = 0;
    for (const OracleForm& f : forms)
        for (unsigned trial = 0; trial < 96; ++trial) {
            const Bytes code = register_instance(f, random() % 2 == 0, random);
            const x86::X86Instruction insn = decoded(code);
            const Registers before = random_registers(random);
            if (!insn.valid || reaches_beyond_registers(insn) || result_undefined(insn, before))
                continue;
            Registers ours{};
            if (!run_here(code, before, ours) || ours.ip != CODE_IP + code.size())
                continue;  // a division that raises interrupt 0
            host_cpu::State theirs = host_state(before);
            if (!run_on_host(host, {code}, theirs))
                continue;  // an opcode 64-bit mode lacks, with no 32-bit code to run it
            const std::uint32_t compared = (flag::STATUS | DF) & ~undefined_flags(insn, before);
            const std::string why = compare(ours, theirs, compared, undefined_register(insn, before));
            if (!why.empty() && ++failed <= 20)
                failures += f.name + ": " + hex_bytes(code) + "from " + describe(before) + ": " + why + "\n";
            ++ran[f.name];
            families.insert(insn.entry.family);
        }
    EXPECT_EQ(failed, 0u) << failures;
    using enum Family;
    for (Family f : {alu, test, inc_dec, unary, shift, double_shift, imul, mov, extend, xchg, xadd, cmpxchg, setcc,
                     convert, bit_test, bit_scan, bswap, nop, flag})
        EXPECT_TRUE(families.contains(f)) << "family " << static_cast<int>(f) << " never ran";
    if (host_cpu::HostCpu::compatibility_mode_works())
        EXPECT_TRUE(families.contains(bcd) && families.contains(salc)) << "DAA to SALC never ran";
    EXPECT_GT(ran.size(), 150u) << "forms compared";
}

// The flags an instance reads (SETcc and LAHF: any of them).
std::uint32_t flags_read(const x86::X86Instruction& insn)
{
    const Family f = insn.entry.family;
    const auto sub = insn.entry.sub;
    if ((f == Family::alu && (sub == static_cast<int>(x86::Alu::adc) || sub == static_cast<int>(x86::Alu::sbb))) ||
        (f == Family::shift && (sub == static_cast<int>(x86::Shift::rcl) || sub == static_cast<int>(x86::Shift::rcr))) ||
        (f == Family::flag && sub == static_cast<int>(x86::FlagOp::cmc)) || f == Family::salc)
        return flag::CF;
    if (f == Family::bcd && (sub == static_cast<int>(x86::Bcd::daa) || sub == static_cast<int>(x86::Bcd::das)))
        return flag::CF | flag::AF;
    if (f == Family::bcd && (sub == static_cast<int>(x86::Bcd::aaa) || sub == static_cast<int>(x86::Bcd::aas)))
        return flag::AF;
    if (f == Family::setcc || (f == Family::flag && sub == static_cast<int>(x86::FlagOp::lahf)))
        return flag::STATUS;
    return 0;
}

// Each form after another random form in one decoded block: the second reads the flags
// as the engine keeps them after the first, whatever kind of result set them. A pair
// whose second instruction reads a flag the first leaves undefined is left out.
TEST_F(HostCpuOracle, EveryIntegerRegisterFormAgreesInTheEngine)
{
    std::mt19937 random(1226);
    const std::vector<OracleForm> forms = oracle_forms();
    std::string failures;
    unsigned failed = 0, compared = 0;
    for (const OracleForm& f : forms)
        for (unsigned trial = 0; trial < 32; ++trial) {
            const Bytes form = register_instance(f, random() % 2 == 0, random);
            const Bytes producer = register_instance(forms[random() % forms.size()], random() % 2 == 0, random);
            const x86::X86Instruction insn = decoded(form), first_insn = decoded(producer);
            const Registers before = random_registers(random);
            if (!insn.valid || !first_insn.valid || reaches_beyond_registers(insn) || reaches_beyond_registers(first_insn) ||
                result_undefined(first_insn, before))
                continue;
            const std::uint32_t undefined_first = undefined_flags(first_insn, before);
            if ((undefined_first & flags_read(insn)) != 0 || undefined_register(first_insn, before) != 8)
                continue;
            Bytes code = producer;
            code.insert(code.end(), form.begin(), form.end());
            Registers middle{}, ours{};
            if (!run_here(producer, before, middle) || middle.ip != CODE_IP + producer.size())
                continue;
            middle.ip = CODE_IP;
            if (result_undefined(insn, middle) || !run_in_engine(code, before, ours))
                continue;
            host_cpu::State theirs = host_state(before);
            if (!run_on_host(host, {producer, form}, theirs))
                continue;
            const std::uint32_t flags = (flag::STATUS | DF) & ~(undefined_flags(insn, middle) | undefined_first);
            const std::string why = compare(ours, theirs, flags, undefined_register(insn, middle));
            if (!why.empty() && ++failed <= 20)
                failures += f.name + ": " + hex_bytes(code) + "from " + describe(before) + ": " + why + "\n";
            ++compared;
        }
    EXPECT_EQ(failed, 0u) << failures;
    EXPECT_GT(compared, 2000u);
}

// The r/m operand's width when the instance has one, else 0.
unsigned rm_width(const x86::X86Instruction& insn)
{
    for (Operand kind : insn.entry.operands)
        switch (kind) {
        case Operand::Eb: return 8;
        case Operand::Ew: return 16;
        case Operand::Ev: return insn.operand_size;
        default: break;
        }
    return 0;
}

// The register instance with its r/m operand at [0200] instead: ModRM mod 0, r/m 6 and
// a 16-bit displacement after it.
Bytes memory_instance(const Bytes& on_register, const x86::X86Instruction& insn)
{
    const std::size_t m = insn.prefixes.count + (insn.counted_opcode == 0x0F ? 2u : 1u);
    Bytes b(on_register.begin(), on_register.begin() + static_cast<std::ptrdiff_t>(m));
    b.push_back(static_cast<std::uint8_t>((on_register[m] & 0x38) | 6));
    b.insert(b.end(), {0x00, 0x02});
    b.insert(b.end(), on_register.begin() + static_cast<std::ptrdiff_t>(m) + 1, on_register.end());
    return b;
}

// Every form with an r/m operand, that operand in memory: the host runs the register
// form on EBX, EBP, ESI or EDI (BL for a byte) holding the memory's value, and the
// memory after it is compared with that register. BT, BTS, BTR and BTC with a register
// bit offset are left out: in memory the offset reaches past the operand.
TEST_F(HostCpuOracle, EveryIntegerFormAgreesWithItsOperandInMemory)
{
    std::mt19937 random(200);
    const std::vector<OracleForm> forms = oracle_forms();
    std::string failures;
    unsigned failed = 0, compared = 0;
    std::set<Family> families;
    for (const OracleForm& f : forms)
        for (unsigned trial = 0; trial < 48; ++trial) {
            Bytes on_register = register_instance(f, random() % 2 == 0, random);
            x86::X86Instruction insn = decoded(on_register);
            const unsigned width = insn.valid ? rm_width(insn) : 0;
            if (width == 0 || (insn.entry.family == Family::bit_test && insn.opcode != 0x0FBA))
                continue;
            // The register that stands for memory on the host, apart from the reg field's.
            const bool group = f.reg >= 0;
            unsigned stand_in = 3;
            if (width == 8) {
                if (!group && (insn.reg() & 3) == 3)
                    continue;
            } else {
                const unsigned choices[] = {3, 5, 6, 7};
                do
                    stand_in = choices[random() % 4];
                while (!group && stand_in == insn.reg());
            }
            const std::size_t m = insn.prefixes.count + (insn.counted_opcode == 0x0F ? 2u : 1u);
            on_register[m] = static_cast<std::uint8_t>((on_register[m] & 0xF8) | stand_in);
            insn = decoded(on_register);
            const Bytes on_memory = memory_instance(on_register, insn);
            Registers before = random_registers(random);
            if (reaches_beyond_registers(insn) || result_undefined(insn, before))
                continue;
            const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
            const std::uint32_t value = random_operand(random) & mask;
            before.r[stand_in] = (before.r[stand_in] & ~mask) | value;
            const std::uint32_t at = linear_address(before.seg[3], 0x0200);
            for (unsigned k = 0; k < width / 8; ++k)
                guest_memory[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
            Registers ours{};
            if (!run_here(on_memory, before, ours) || ours.ip != CODE_IP + on_memory.size())
                continue;
            host_cpu::State theirs = host_state(before);
            if (!run_on_host(host, {on_register}, theirs))
                continue;
            std::uint32_t stored = 0;
            for (unsigned k = 0; k < width / 8; ++k)
                stored |= std::uint32_t{guest_memory[at + k]} << (8 * k);
            // The stand-in differs by its nature, but where BSF or BSR of zero leave their
            // destination undefined: the stand-in is their source there, and keeps its value.
            const unsigned undefined = undefined_register(insn, before);
            const std::uint32_t flags = (flag::STATUS | DF) & ~undefined_flags(insn, before);
            std::string why = compare(ours, theirs, flags, undefined == 8 ? stand_in : undefined);
            if (stored != (theirs.r[stand_in] & mask))
                why += "memory " + hex(stored, width / 4) + " against " + hex(theirs.r[stand_in] & mask, width / 4) + "; ";
            if (!why.empty() && ++failed <= 20)
                failures += f.name + ": " + hex_bytes(on_memory) + "from " + describe(before) + ": " + why + "\n";
            ++compared;
            families.insert(insn.entry.family);
        }
    EXPECT_EQ(failed, 0u) << failures;
    EXPECT_GT(compared, 3000u);
    EXPECT_GE(families.size(), 14u);
}

// ROL ROR RCL RCR SHL SHR SAR on bytes, words and doublewords, by 1, CL and an immediate,
// at every count 0-31, on a register and on the word at [BX]: the host runs the register
// form.
TEST_F(HostCpuOracle, ShiftsAndRotatesAtEveryCountFromRegisterAndMemory)
{
    std::mt19937 random(31);
    const unsigned kinds[] = {0, 1, 2, 3, 4, 5, 7};
    std::string failures;
    unsigned failed = 0, compared = 0;
    for (unsigned width : {8u, 16u, 32u})
        for (unsigned kind : kinds)
            for (unsigned count = 0; count < 32; ++count)
                for (unsigned trial = 0; trial < 6; ++trial) {
                    const bool by_cl = trial % 2 == 1;
                    const std::uint8_t byte_op = by_cl ? 0xD2 : count == 1 && trial == 2 ? 0xD0 : 0xC0;
                    const auto opcode = static_cast<std::uint8_t>(byte_op + (width == 8 ? 0 : 1));
                    auto form = [&](std::uint8_t modrm) {
                        Bytes b;
                        if (width == 32)
                            b.push_back(0x66);
                        b.insert(b.end(), {opcode, modrm});
                        if (opcode <= 0xC1)
                            b.push_back(static_cast<std::uint8_t>(count | (random() % 8) << 5));  // masked to 5 bits
                        return b;
                    };
                    // The value in BH (bytes) or DX / EDX, or at [BX].
                    const unsigned rm = width == 8 ? 7 : 2;
                    const Bytes on_register = form(static_cast<std::uint8_t>(0xC0 | kind << 3 | rm));
                    const Bytes on_memory = form(static_cast<std::uint8_t>(kind << 3 | 7));
                    Registers before = random_registers(random);
                    before.r[3] = (before.r[3] & 0xFFFF00FFu) | 0x0200;  // BX = 02xx: [BX] in the segment
                    before.r[1] = (before.r[1] & ~0xFFu) | count | (by_cl ? (random() % 8) << 5 : 0);
                    if (opcode == 0xD0 || opcode == 0xD1)
                        before.r[1] = (before.r[1] & ~0xFFu) | 1;
                    const x86::X86Instruction insn = decoded(on_register);
                    const std::uint32_t flags = (flag::STATUS | DF) & ~undefined_flags(insn, before);

                    host_cpu::State theirs = host_state(before);
                    ASSERT_TRUE(run_on_host(host, {on_register}, theirs));
                    Registers ours{};
                    ASSERT_TRUE(run_here(on_register, before, ours));
                    std::string why = compare(ours, theirs, flags, 8);

                    // From memory: the value the register held, stored at DS:BX.
                    const std::uint32_t value = width == 8 ? (before.r[3] >> 8) & 0xFF : before.r[2];
                    const std::uint32_t at = linear_address(static_cast<std::uint16_t>(before.seg[3]),
                                                            static_cast<std::uint16_t>(before.r[3]));
                    const std::uint32_t expected = width == 8 ? (theirs.r[3] >> 8) & 0xFF
                                                   : width == 16 ? theirs.r[2] & 0xFFFF : theirs.r[2];
                    // Single-stepped, then in a decoded block.
                    for (bool engine : {false, true}) {
                        for (unsigned k = 0; k < width / 8; ++k)
                            guest_memory[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
                        ASSERT_TRUE(engine ? run_in_engine(on_memory, before, ours) : run_here(on_memory, before, ours));
                        std::uint32_t stored = 0;
                        for (unsigned k = 0; k < width / 8; ++k)
                            stored |= std::uint32_t{guest_memory[at + k]} << (8 * k);
                        const std::string path = engine ? "engine's " : "";
                        if (stored != expected)
                            why += path + "memory " + hex(stored, width / 4) + " against " + hex(expected, width / 4) + "; ";
                        if ((ours.eflags & flags) != (theirs.eflags & flags))
                            why += path + "memory form's FLAGS " + hex(ours.eflags & flags, 8) + " against " +
                                   hex(theirs.eflags & flags, 8) + "; ";
                    }
                    if (!why.empty() && ++failed <= 20)
                        failures += hex_bytes(on_register) + "/ " + hex_bytes(on_memory) + "from " + describe(before) +
                                    ": " + why + "\n";
                    ++compared;
                }
    EXPECT_EQ(failed, 0u) << failures;
    EXPECT_EQ(compared, 3u * 7 * 32 * 6);
}

}  // namespace
