// The -x CPU against Unicorn: random instruction streams of every form the opcode maps
// describe and the executor builds. A row the executor does not build yet is skipped,
// so the streams grow with the executor.
//
// Left out of the random streams: transfers of control, port I/O (IN, OUT, INS, OUTS),
// INT, INTO, IRET, HLT, CPUID, RDTSC, LOCK, REP on anything but a string instruction
// (Unicorn takes some of those as newer instructions), and REP with a count above 7.
//
// What Unicorn gets wrong, and so is left out: the frame pointers ENTER copies at a
// nesting level above 1 (it stores the same wrong word for each; the hand-picked cases
// and the host CPU's comparison have them), F6 /1 and F7 /1, and CF and OF of the
// shifts to memory that shift_flags names. Of the x87 (see the x87 unit's own comparison): the stack faults (a push
// overwrites, an empty register reads its stale value), the transcendental instructions
// and partial remainders (double precision), FBLD, FBSTP, FXTRACT, FSCALE, FSQRT's
// condition bits, signalling NaNs that loads keep signalling, C1 and the exception flags
// of the status word, and the pointers FNSTENV and FNSAVE store. The streams keep the
// x87 stack between empty and full and load no NaN; the status word is taken over from
// Unicorn after each comparison, so that FNSTSW agrees.
#include <algorithm>
#include <map>
#include <set>

#include "cpu/x86/opcode_maps.h"
#include "tests/cpu/differential.h"

namespace {

using namespace differential;

// --- What the random streams run ---

bool same_family(Family f, std::initializer_list<Family> set)
{
    for (Family g : set)
        if (f == g)
            return true;
    return false;
}

// Families that leave the instruction stream or the CPU, and the table's structure rows.
bool left_out(Family f, std::uint8_t sub)
{
    using enum Family;
    const bool port_string = f == string && (sub == static_cast<int>(x86::StringOp::ins) ||
                                             sub == static_cast<int>(x86::StringOp::outs));
    return port_string || same_family(f, {invalid, prefix, two_byte, group, jcc, jmp, call, ret, loop, interrupt,
                                           iret, in, out, hlt, cpuid, rdtsc});
}

// One row of the maps (a group entry, an x87 form) as the generator emits it.
struct Form {
    std::string name;
    Bytes opcode;        // one byte, or 0F and one
    int reg = -1;        // the ModRM reg field a group entry or an x87 form requires
    int modrm = -1;      // the whole ModRM of an x87 form of its own
    int mod = -1;        // 3: a register x87 form; 0: a memory one (mod 0-2)
    Family family = Family::invalid;
    std::uint8_t sub = 0;
    const X87Kind* x87 = nullptr;
};

// Unicorn takes F6 /1 and F7 /1, TEST again on a Pentium, as invalid; the hand-picked
// cases have them.
bool unicorn_lacks(const Bytes& opcode, unsigned reg)
{
    return opcode.size() == 1 && (opcode[0] == 0xF6 || opcode[0] == 0xF7) && reg == 1;
}

void add_row(std::vector<Form>& forms, const x86::OpcodeRow& row, const Bytes& opcode)
{
    const std::string name = std::string(row.mnemonic) + " " + hex_bytes(opcode);
    if (row.family == Family::group) {
        for (unsigned reg = 0; reg < 8; ++reg) {
            const x86::OpcodeRow& entry = x86::group_entry(static_cast<x86::Group>(row.sub), reg);
            if (entry.valid() && !left_out(entry.family, entry.sub) && !unicorn_lacks(opcode, reg))
                forms.push_back({std::string(entry.mnemonic) + " " + hex_bytes(opcode) + "/" + std::to_string(reg), opcode,
                                 static_cast<int>(reg), -1, -1, entry.family, entry.sub});
        }
    } else if (row.family == Family::x87) {
        std::set<const X87Form*> seen;
        for (unsigned modrm = 0; modrm < 256; ++modrm) {
            const X87Form* f = find_x87_form(opcode[0], static_cast<std::uint8_t>(modrm));
            if (f == nullptr || !seen.insert(f).second || x87_kind(f->mnemonic) == nullptr)
                continue;
            const bool register_form = f->match != X87Match::memory;
            const bool exact = f->match == X87Match::exact;
            const int reg = exact ? (f->field >> 3) & 7 : f->field;
            Form form{std::string(f->mnemonic) + " " + hex_bytes(opcode) + (register_form ? "reg /" : "mem /") +
                          std::to_string(reg),
                      opcode, reg, exact ? f->field : -1, register_form ? 3 : 0, row.family, row.sub, x87_kind(f->mnemonic)};
            forms.push_back(form);
        }
    } else if (row.valid() && !left_out(row.family, row.sub)) {
        forms.push_back({name, opcode, -1, -1, -1, row.family, row.sub});
    }
}

std::vector<Form> all_forms()
{
    std::vector<Form> forms;
    for (unsigned op = 0; op < 256; ++op) {
        if (x86::one_byte_map[op].family == Family::two_byte) {
            for (unsigned op2 = 0; op2 < 256; ++op2)
                if (op2 != 0xFF)  // 0F FF: the host's services
                    add_row(forms, x86::two_byte_map[op2], {0x0F, static_cast<std::uint8_t>(op2)});
        } else {
            add_row(forms, x86::one_byte_map[op], {static_cast<std::uint8_t>(op)});
        }
    }
    return forms;
}

// The form's bytes with the prefixes given and random ModRM, SIB, displacement and
// immediates, cut to the decoded length.
Bytes instance(const Form& f, const Bytes& prefixes, std::mt19937& random)
{
    Bytes b = prefixes;
    b.insert(b.end(), f.opcode.begin(), f.opcode.end());
    const std::size_t m = b.size();
    while (b.size() < x86::MAX_LENGTH)
        b.push_back(static_cast<std::uint8_t>(random()));
    if (f.reg >= 0)
        b[m] = static_cast<std::uint8_t>((b[m] & ~0x38) | f.reg << 3);
    if (f.mod == 3)
        b[m] |= 0xC0;
    if (f.mod == 0 && b[m] >= 0xC0)
        b[m] &= 0x7F;
    if (f.modrm >= 0)
        b[m] = static_cast<std::uint8_t>(f.modrm);
    b.resize(decoded(b).length);
    return b;
}

// --- The random streams ---

std::uint32_t random_value(std::mt19937& random)
{
    switch (random() % 4) {
    case 0: return random() % 0x100;
    case 1: return random() & 0xFFFF;
    default: return static_cast<std::uint32_t>(random());
    }
}

// The memory operand's offset within its segment, and its linear address.
std::uint32_t operand_offset(const x86::X86Instruction& insn, const Registers& s)
{
    const x86::EffectiveAddress& a = insn.address;
    std::uint32_t sum = static_cast<std::uint32_t>(a.displacement);
    if (a.base != x86::NO_REGISTER)
        sum += s.r[a.base];
    if (a.index != x86::NO_REGISTER)
        sum += s.r[a.index] * a.scale;
    return a.address_size == 16 ? sum & 0xFFFF : sum;
}

std::uint32_t operand_linear(const x86::X86Instruction& insn, const Registers& s)
{
    return (std::uint32_t{s.seg[static_cast<unsigned>(insn.address.segment)]} << 4) + operand_offset(insn, s);
}

// A real operand Unicorn loads as this machine does: no NaN (a signalling one stays
// signalling there), and of an extended real only the encodings a Pentium accepts.
bool plain_pc_operand(const x86::X86Instruction& insn, std::uint32_t linear)
{
    const std::uint8_t opcode = insn.opcode & 0xFF;
    const unsigned reg = insn.reg();
    auto bytes = [&](unsigned n) {
        std::uint64_t v = 0;
        for (unsigned i = n; i-- > 0;)
            v = (v << 8) | guest_memory[linear + i];
        return v;
    };
    if (opcode == 0xD8 || (opcode == 0xD9 && reg == 0))
        return (bytes(4) & 0x7F800000u) != 0x7F800000u || (bytes(4) & 0x007FFFFFu) == 0;
    if (opcode == 0xDC || (opcode == 0xDD && reg == 0)) {
        const std::uint64_t v = bytes(8);
        return (v & 0x7FF0000000000000u) != 0x7FF0000000000000u || (v & 0x000FFFFFFFFFFFFFu) == 0;
    }
    if (opcode == 0xDB && reg == 5) {
        const std::uint64_t significand = bytes(8);
        const unsigned exponent = (guest_memory[linear + 8] | guest_memory[linear + 9] << 8) & 0x7FFF;
        const bool integer_bit = (significand >> 63) != 0;
        if (exponent == 0)
            return !integer_bit;
        if (exponent == 0x7FFF)
            return significand == 0x8000000000000000u;
        return integer_bit;
    }
    return true;
}

// Whether the stack holds what the x87 form reads and has room for what it pushes.
bool x87_can_run(const Form& f, const x86::X86Instruction& insn)
{
    const unsigned i = insn.rm();
    const bool sti = f.mod == 3 && f.modrm < 0;
    if (f.x87->nearest_only && (x87_unit.control & fcw::ROUNDING) != fcw::ROUND_NEAREST)
        return false;
    switch (f.x87->needs) {
    case Stack::none: return true;
    case Stack::pushes: return st_empty(x87_unit, 7) && (!sti || !st_empty(x87_unit, i));
    case Stack::reads_st0: return !st_empty(x87_unit, 0) && (!sti || !st_empty(x87_unit, i));
    case Stack::reads_st0_sti: return !st_empty(x87_unit, 0) && !st_empty(x87_unit, i);
    case Stack::reads_st0_st1: return !st_empty(x87_unit, 0) && !st_empty(x87_unit, 1);
    }
    return false;
}

// Every exception masked (their flags are not compared), a random rounding, and a
// precision of 24, 53 or 64 bits (1 is reserved).
Bytes random_control_word(std::mt19937& random)
{
    static const std::uint16_t precisions[] = {0x0000, 0x0200, 0x0300};
    const auto word = static_cast<std::uint16_t>(0x007F | precisions[random() % 3] | (random() % 4) << 10);
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)};
}

// Prefixes in random order: operand and address size, a segment, REP for strings.
Bytes random_prefixes(const Form& f, std::mt19937& random)
{
    static const std::uint8_t segments[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
    Bytes p;
    if (random() % 4 == 0)
        p.push_back(0x66);
    if (random() % 6 == 0)
        p.push_back(0x67);
    if (random() % 4 == 0)
        p.push_back(segments[random() % 6]);
    if (f.family == Family::string && random() % 3 == 0)
        p.push_back(random() % 2 ? 0xF3 : 0xF2);
    std::shuffle(p.begin(), p.end(), random);
    if (!p.empty() && random() % 8 == 0)
        p.push_back(p.front());
    return p;
}

// Makes the state one the instruction can run from in both machines, or says it cannot
// (a 32-bit offset past the segment, which stops the run here; an x87 operand Unicorn
// loads another way; a result Intel leaves undefined: a 16-bit double shift past 16,
// a 16-bit BSWAP).
bool prepare(const Form& f, const x86::X86Instruction& insn, Registers& s, std::mt19937& random)
{
    if (insn.memory_operand && insn.address_size == 32 && operand_offset(insn, s) > 0xFFF0)
        return false;
    // A CS override may store into the instruction itself: Unicorn then runs it again.
    if (insn.memory_operand && insn.address.segment == x86::Segment::CS) {
        const std::uint32_t offset = operand_offset(insn, s);
        if (offset + 16 > CODE_IP && offset < CODE_IP + x86::MAX_LENGTH + 1)
            return false;
    }
    if (f.family == Family::string) {
        if (insn.prefixes.rep != x86::Rep::none) {
            const std::uint32_t count = random() % 8;
            s.r[1] = insn.address_size == 32 ? count : (s.r[1] & 0xFFFF0000u) | count;
        }
        // Only the indexes the instruction uses must lie inside the segment.
        const auto op = static_cast<x86::StringOp>(f.sub);
        const bool uses_si = op != x86::StringOp::stos && op != x86::StringOp::scas;
        const bool uses_di = op != x86::StringOp::lods;
        if (insn.address_size == 32 && ((uses_si && s.r[6] > 0xFFF0) || (uses_di && s.r[7] > 0xFFF0)))
            return false;
    }
    if (f.family == Family::double_shift && insn.operand_size == 16 && shift_count(insn, s) > 16)
        return false;
    if (f.family == Family::bswap && insn.operand_size == 16)  // undefined
        return false;
    // A 32-bit ENTER whose push of EBP wraps SP: Unicorn's frame then borrows from the
    // upper half of ESP (at level 1 it stores 23E9FFFC where 23EAFFFC is right), Intel's
    // pseudocode pushes SP zero-extended; here it keeps the upper half as it is.
    if (f.family == Family::enter && insn.operand_size == 32 && (s.r[4] & 0xFFFF) < 8)
        return false;
    if (f.x87 != nullptr) {
        if (!x87_can_run(f, insn))
            return false;
        if (insn.memory_operand && !plain_pc_operand(insn, operand_linear(insn, s)))
            return false;
    }
    return true;
}

// Data segments stay low and TF clear (a trap would follow the next instruction). The
// stack stays above the vector table, where an interrupt's pushes could overwrite its
// own vector: the -x machine reads the vector after pushing, as Intel lists the steps,
// Unicorn before.
void keep_in_bounds(Registers& s)
{
    for (unsigned n : {0u, 2u, 3u, 4u, 5u})
        if (s.seg[n] > DATA_SEGMENT_LIMIT)
            s.seg[n] &= 0x7FFF;
    if (s.seg[2] < 0x40)
        s.seg[2] += 0x40;
    s.seg[1] = CODE_SEGMENT;
    s.ip = CODE_IP;
    s.eflags &= ~flag::TF;
}

TEST(DifferentialAgainstUnicorn, RandomStreamsAgree)
{
    std::mt19937 random(20261224);
    Differential both(7);
    ASSERT_TRUE(both.ok()) << "Unicorn does not start a real-mode x86: " << both.start_error();

    Registers s = our_registers();
    for (unsigned n = 0; n < 8; ++n)
        s.r[n] = random_value(random);
    for (unsigned n : {0u, 2u, 3u, 4u, 5u})
        s.seg[n] = static_cast<std::uint16_t>(random() % DATA_SEGMENT_LIMIT);
    s.eflags = 2 | (random() & flag::STATUS);
    keep_in_bounds(s);
    set_our_registers(s);

    // The forms the executor builds: a trial decode of a few instances each.
    std::vector<Form> forms;
    for (const Form& f : all_forms())
        for (unsigned trial = 0; trial < 16; ++trial) {
            const Bytes code = instance(f, {}, random);
            both.place(code);
            if (built_at_ip()) {
                forms.push_back(f);
                break;
            }
        }
    ASSERT_FALSE(forms.empty());

    std::map<std::string, unsigned> ran;
    std::vector<std::string> trail;
    const unsigned steps = 30000;
    unsigned done = 0, stopped = 0, interrupted = 0;
    std::string failure;
    // The stops of the -x machine (a division overflow, say) show their messages.
    testing::internal::CaptureStdout();
    for (unsigned picks = 0; done < steps && picks < 20 * steps; ++picks) {
        const Form& f = forms[random() % forms.size()];
        Bytes code = instance(f, random_prefixes(f, random), random);
        // Unicorn copies garbage for ENTER's outer frame pointers: the level, ENTER's last
        // byte, stays 0 or 1 (the table has deeper ones).
        if (f.family == Family::enter)
            code.back() &= 1;
        s = our_registers();
        if (random() % 16 == 0)
            s.r[random() % 8] = random_value(random);
        keep_in_bounds(s);
        const x86::X86Instruction insn = decoded(code);
        if (!insn.valid || !prepare(f, insn, s, random))
            continue;
        set_our_registers(s);
        if (f.x87 != nullptr && std::strcmp(f.x87->mnemonic, "FLDCW") == 0)
            both.put(operand_linear(insn, s), random_control_word(random));
        both.place(code);
        if (!built_at_ip())
            continue;

        trail.push_back(hex_bytes(code) + "(" + f.name + ")");
        if (trail.size() > 8)
            trail.erase(trail.begin());
        std::string why;
        const bool repeated = insn.prefixes.rep != x86::Rep::none;
        const auto outcome = both.step(code.size(), undefined_flags(insn, s), f.x87, repeated, why);
        if (outcome == Differential::Outcome::both_interrupted) {
            ++interrupted;
            trail.pop_back();
            continue;
        }
        if (outcome == Differential::Outcome::ours_stopped) {
            ++stopped;
            trail.pop_back();
            continue;
        }
        if (outcome != Differential::Outcome::agreed) {
            failure = why + "\nafter step " + std::to_string(done) + ":";
            for (const std::string& t : trail)
                failure.append("\n  ").append(t);
            break;
        }
        ++ran[f.name];
        ++done;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(done, steps) << "the generator skipped most of its picks";
    EXPECT_LT(stopped + interrupted, steps / 10) << "the machines stopped on many instructions the generator chose";
    for (const Form& f : forms)
        EXPECT_GT(ran[f.name], 0u) << f.name << " is built but never ran";
}

}  // namespace
