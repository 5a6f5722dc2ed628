// The -x CPU on hand-picked cases that random streams rarely hit: prefix combinations,
// offsets that wrap at 64 KB, the rounding modes and denormals of the x87, each compared
// with Unicorn; and the cases Unicorn cannot judge (the run's stops, the x87's stack
// faults, ENTER's outer frames, BOUND's interrupt, HLT) against the values a real CPU
// gives.
#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>

#include "tests/cpu/differential.h"

namespace {

using namespace differential;

// --- Hand-picked cases ---

// Data segments apart from each other, SP mid-segment.
constexpr std::uint16_t DS_ = 0x1000, ES_ = 0x2000, SS_ = 0x3000, FS_ = 0x4000, GS_ = 0x5000;

// Common starting point of every case: a setup then changes just what its case needs. The index in
// r is the register number x86 instructions encode (0 AX, 1 CX, 2 DX, 3 BX, 4 SP, 5 BP, 6 SI, 7
// DI), and seg runs ES, CS, SS, DS, FS, GS. Registers not named here start at zero.
Registers case_start()
{
    Registers s{};
    s.seg[0] = ES_, s.seg[1] = CODE_SEGMENT, s.seg[2] = SS_, s.seg[3] = DS_, s.seg[4] = FS_, s.seg[5] = GS_;
    s.r[4] = 0x1000;
    s.ip = CODE_IP;
    // Bit 1 of EFLAGS reads as one on x86, so 2 means that no flag is set.
    s.eflags = 2;
    return s;
}

// Real-mode address: at(0x1000, 0x0208) is 0x10208. Widening the segment before the shift keeps
// its top bits.
std::uint32_t at(std::uint16_t segment, std::uint16_t offset) { return (std::uint32_t{segment} << 4) + offset; }

// The value's bytes as the host holds them, so on a little-endian host they are already in guest
// order: the word 0x037F gives 7F 03. T has to be trivially copyable for the memcpy.
template <class T>
Bytes bytes_of(T value)
{
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

// Bytes to place before a case runs. The address is linear, so cases go through at() for a
// segment, or write low memory directly, as the BOUND case does for its interrupt vector at 0x14.
struct Stored {
    std::uint32_t linear;
    Bytes bytes;
};

// A case's name as a test name: letters and digits, the rest as underscores.
template <class C>
std::string case_name(const testing::TestParamInfo<C>& info)
{
    // GoogleTest accepts no spaces or punctuation in a test name: "MOV AX,[1234]" becomes
    // "MOV_AX__1234_". Two names of one suite that differ in punctuation alone would collide, so
    // they must differ in a letter, a digit or their length.
    std::string out;
    for (char ch : info.param.name)
        out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    // The cast above matters because isalnum is undefined for a negative char.
    return out;
}

struct Case {
    std::string name;
    // Registers and memory carry over from one instruction to the next; IP does not, as each is
    // placed at the same address.
    std::vector<Bytes> program;  // one instruction after another, each compared
    // The default serves cases that leave the member out. Writing {} in a case gives an empty
    // function instead, which would throw when called, so the test checks for it.
    std::function<void(Registers&)> setup = [](Registers&) {};
    std::vector<Stored> memory = {};
};

// Control words: every exception masked, extended precision, the rounding in bits 10-11.
Bytes control_word(std::uint16_t rounding) { return bytes_of<std::uint16_t>(0x037F | rounding); }

// FLDCW [0200], then the rest with the control word of `rounding` in force.
Case rounded(const std::string& name, std::uint16_t rounding, std::vector<Bytes> rest, std::vector<Stored> memory)
{
    // The address in these bytes, 0200 in little-endian order, has to match where the control word
    // is stored below. The operands at 0208 and the results at 0210 stay clear of it.
    rest.insert(rest.begin(), Bytes{0xD9, 0x2E, 0x00, 0x02});
    memory.push_back({at(DS_, 0x0200), control_word(rounding)});
    return {name, rest, [](Registers&) {}, memory};
}

// The expected values are absent because Unicorn supplies them; a case needs just a start that
// reaches the edge. For "[BX+SI+disp] past FFFF", 0010 + 0020 + FFFF is 1002F, which wraps to
// 002F, where its bytes lie. For "FS with a SIB address", 100 + 20 * 4 + 8 is 188.
std::vector<Case> agreeing_cases()
{
    // Shared by the rounding cases: the memory operand is read from DS:0208 and the result goes to
    // DS:0210, whatever its width.
    const Bytes fld_m64{0xDD, 0x06, 0x08, 0x02}, fistp_m16{0xDF, 0x1E, 0x10, 0x02}, fld1{0xD9, 0xE8},
        fdivrp{0xDE, 0xF1}, fstp_m80{0xDB, 0x3E, 0x10, 0x02}, fstp_m32{0xD9, 0x1E, 0x10, 0x02};
    // -2.5 lies halfway between two integers, which tells the modes apart: nearest takes the even
    // -2, down gives -3, up and chop give -2.
    const Stored minus_two_and_a_half{at(DS_, 0x0208), bytes_of(-2.5)}, three{at(DS_, 0x0208), bytes_of(3.0)};
    // clang-format off
    std::vector<Case> cases = {
        // Prefix combinations.
        {"operand size with ES", {{0x26, 0x66, 0x8B, 0x04}}, [](Registers& s) { s.r[6] = 0x10; },
         {{at(ES_, 0x10), {0x11, 0x22, 0x33, 0x44}}}},
        {"FS with a SIB address", {{0x64, 0x67, 0x8B, 0x44, 0x88, 0x08}},
         [](Registers& s) { s.r[0] = 0x100, s.r[1] = 0x20; }, {{at(FS_, 0x188), {0xAB, 0xCD}}}},
        {"GS on a store", {{0x65, 0x01, 0x91, 0x34, 0x12}}, [](Registers& s) { s.r[2] = 0x8001, s.r[3] = 0x10, s.r[7] = 0x1; }},
        {"operand size twice", {{0x66, 0x66, 0x40}}, [](Registers& s) { s.r[0] = 0xFFFF; }},
        {"the last segment override counts", {{0x26, 0x2E, 0x8B, 0x07}}, [](Registers& s) { s.r[3] = 0x0200; }},
        {"DS instead of BP's SS", {{0x3E, 0x8B, 0x46, 0x02}}, [](Registers& s) { s.r[5] = 0x0300; }},
        {"the last REP counts", {{0xF3, 0xF2, 0xA6}}, [](Registers& s) { s.r[1] = 5, s.r[6] = 0x40, s.r[7] = 0x40; },
         {{at(DS_, 0x40), {1, 2, 3, 4, 5}}, {at(ES_, 0x40), {9, 9, 3, 9, 9}}}},
        {"REP with ECX and EDI", {{0xF3, 0x67, 0xAA}}, [](Registers& s) { s.r[1] = 3, s.r[7] = 0x10, s.r[0] = 0x5A; }},
        // A string instruction's unused index may hold anything.
        {"REP STOSW down with EDI, ESI past FFFF", {{0xFD}, {0xF3, 0x67, 0xAB}},
         [](Registers& s) { s.r[7] = 0x0FC1, s.r[1] = 0x0D, s.r[6] = 0x12345678; }},
        {"REP STOSW up with EDI, ESI past FFFF", {{0xFC}, {0xF3, 0x67, 0xAB}},
         [](Registers& s) { s.r[7] = 0x08E6, s.r[1] = 5, s.r[6] = 0xFFFF0000; }},
        {"LODSB with ESI, EDI past FFFF", {{0x67, 0xAC}}, [](Registers& s) { s.r[6] = 0x40, s.r[7] = 0xABCDEF01; }},
        // Offsets wrap at 64 KB.
        {"[BX+SI+disp] past FFFF", {{0x8B, 0x80, 0xFF, 0xFF}}, [](Registers& s) { s.r[3] = 0x10, s.r[6] = 0x20; },
         {{at(DS_, 0x2F), {0x5A, 0xA5}}}},
        {"[BP+DI-2] below 0", {{0x89, 0x53, 0xFE}}, [](Registers& s) { s.r[2] = 0xBEEF; }},
        {"SP wraps under PUSHA", {{0x60}}, [](Registers& s) { s.r[4] = 0x0004, s.r[0] = 0x1111, s.r[7] = 0x7777; }},
        {"32-bit address just inside", {{0x67, 0x8B, 0x00}}, [](Registers& s) { s.r[0] = 0xFFF0; }},
        // MOV with a direct offset takes the offset from the instruction.
        {"MOV AX,[1234]", {{0xA1, 0x34, 0x12}}, {}, {{at(DS_, 0x1234), {0x78, 0x56}}}},
        {"MOV CS:[5678],EAX", {{0x2E, 0x66, 0xA3, 0x78, 0x56}}, [](Registers& s) { s.r[0] = 0xCAFEF00D; }},
        {"MOV AL,[dword 00000300]", {{0x67, 0xA0, 0x00, 0x03, 0x00, 0x00}}, {}, {{at(DS_, 0x300), {0x42}}}},
        // CLC, STC and CMC keep OF.
        {"CMC after an overflow", {{0x04, 0x7F}, {0xF5}, {0xF9}, {0xF8}}, [](Registers& s) { s.r[0] = 1; }},
        // Frames and pointers.
        {"ENTER at level 1", {{0xC8, 0x10, 0x00, 0x01}}, [](Registers& s) { s.r[5] = 0x2222; }},
        {"LEAVE with EBP", {{0x66, 0xC9}}, [](Registers& s) { s.r[5] = 0x0800; },
         {{at(SS_, 0x0800), {1, 2, 3, 4}}}},
        {"POPAD skips ESP", {{0x66, 0x61}}, [](Registers& s) { s.r[4] = 0x0F00; }},
        {"LSS SP,[BX]", {{0x0F, 0xB2, 0x27}}, [](Registers& s) { s.r[3] = 0x40; },
         {{at(DS_, 0x40), {0x00, 0x08, 0x00, 0x31}}}},
        {"LDS ESI,[BX]", {{0x66, 0xC5, 0x37}}, [](Registers& s) { s.r[3] = 0x40; },
         {{at(DS_, 0x40), {1, 2, 3, 4, 0x00, 0x12}}}},
        {"BOUND in range", {{0x62, 0x07}}, [](Registers& s) { s.r[0] = 0xFFFE, s.r[3] = 0x40; },
         {{at(DS_, 0x40), {0xF0, 0xFF, 0x10, 0x00}}}},
        // The x87 through the CPU's address forms.
        {"FLD with FS and a 32-bit address", {{0x64, 0x67, 0xDD, 0x04, 0x8D, 0x00, 0x02, 0x00, 0x00}, {0x64, 0xDB, 0x3E, 0x20, 0x00}},
         [](Registers& s) { s.r[1] = 2; }, {{at(FS_, 0x0208), bytes_of(1.0 / 3)}}},
        {"FNSTSW AX after FCOMPP", {{0xD9, 0xE8}, {0xD9, 0xEE}, {0xDE, 0xD9}, {0xDF, 0xE0}}},
        // Rounding: -2.5 to an integer, 1/3 to 64 bits, in each mode.
        rounded("FISTP, nearest", fcw::ROUND_NEAREST, {fld_m64, fistp_m16}, {minus_two_and_a_half}),
        rounded("FISTP, down", fcw::ROUND_DOWN, {fld_m64, fistp_m16}, {minus_two_and_a_half}),
        rounded("FISTP, up", fcw::ROUND_UP, {fld_m64, fistp_m16}, {minus_two_and_a_half}),
        rounded("FISTP, chop", fcw::ROUND_CHOP, {fld_m64, fistp_m16}, {minus_two_and_a_half}),
        rounded("1/3, down", fcw::ROUND_DOWN, {fld1, fld_m64, fdivrp, fstp_m80}, {three}),
        rounded("1/3, up", fcw::ROUND_UP, {fld1, fld_m64, fdivrp, fstp_m80}, {three}),
        rounded("1/3 to single, chop", fcw::ROUND_CHOP, {fld1, fld_m64, fdivrp, fstp_m32}, {three}),
        // Denormals: loaded, produced by an underflow, stored narrower.
        {"denormal single loaded", {{0xD9, 0x06, 0x00, 0x03}, {0xDB, 0x3E, 0x10, 0x03}}, {},
         {{at(DS_, 0x300), {0x01, 0x00, 0x00, 0x00}}}},
        {"underflow to a denormal double", {{0xDD, 0x06, 0x00, 0x03}, {0xDC, 0x0E, 0x08, 0x03}, {0xDD, 0x1E, 0x10, 0x03}}, {},
         {{at(DS_, 0x300), bytes_of(1e-300)}, {at(DS_, 0x308), bytes_of(1e-10)}}},
        {"denormal double to single", {{0xDD, 0x06, 0x00, 0x03}, {0xD9, 0x1E, 0x10, 0x03}}, {},
         {{at(DS_, 0x300), bytes_of(1e-40)}}},
    };
    // clang-format on
    return cases;
}

// Any x87 instruction of a case is compared in full (the kinds' table has no FLDCW).
const X87Kind* x87_kind_of(const x86::X86Instruction& insn)
{
    // Static, since the function hands out its address. It stands for an x87 instruction that has
    // no kind of its own, so that null can keep meaning "not x87".
    static const X87Kind any{"", Stack::none};
    if (insn.entry.family != Family::x87)
        return nullptr;
    // Either step may find nothing: the instruction may carry no x87 entry, or the table may not
    // know its mnemonic. Both end at the fallback.
    const X87Kind* k = insn.x87 != nullptr ? x87_kind(insn.x87->mnemonic) : nullptr;
    return k != nullptr ? k : &any;
}

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Case.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AgreeingCase : public testing::TestWithParam<Case> {};

// Sets the start state once, then steps both CPUs through the program one instruction at a time,
// comparing after each. A difference is thus reported at the instruction that caused it.
TEST_P(AgreeingCase, AgreesWithUnicorn)
{
    const Case& c = GetParam();
    Differential both(11);
    // An ASSERT, because nothing after it makes sense if the other CPU did not start.
    ASSERT_TRUE(both.ok()) << both.start_error();
    Registers s = case_start();
    // Empty for the cases that pass {} as their setup.
    if (c.setup)
        c.setup(s);
    set_our_registers(s);
    for (const Stored& m : c.memory)
        both.put(m.linear, m.bytes);
    for (const Bytes& code : c.program) {
        // Each instruction replaces the one before it at CODE_IP. The program therefore runs in
        // list order whatever IP the last one left, and code.size() is the length of the one
        // instruction in place.
        cpu.IP = CODE_IP;
        both.place(code);
        const x86::X86Instruction insn = decoded(code);
        ASSERT_TRUE(built_at_ip()) << hex_bytes(code) << "is not built";
        std::string why;
        // The undefined flags are worked out from the registers before the instruction runs, since
        // arguments are evaluated before the call. The step also learns whether a repeat prefix is
        // present.
        const auto outcome = both.step(code.size(), undefined_flags(insn, our_registers()), x87_kind_of(insn),
                                       insn.prefixes.rep != x86::Rep::none, why);
        // Stops at the first instruction that does not agree; those after it would start from
        // states that already differ.
        ASSERT_EQ(outcome, Differential::Outcome::agreed) << hex_bytes(code) << why;
    }
}

// The generated names make a single case selectable by a filter; without the last argument the
// cases would be numbered.
INSTANTIATE_TEST_SUITE_P(HandPicked, AgreeingCase, testing::ValuesIn(agreeing_cases()), case_name<Case>);


// --- Cases Unicorn cannot judge: faults and stops it does not have ---

struct OwnCase {
    // Like a Case, but with its expected outcome written out, as there is no second CPU to ask.
    std::string name;
    std::vector<Bytes> program;
    // No default here, so {} leaves it empty and the test skips it.
    std::function<void(Registers&)> setup;
    std::vector<Stored> memory;
    std::string message;  // shown by the last instruction's stop, or empty when it runs on
    // Called once, after the whole program. "before" holds the registers just ahead of the last
    // instruction, with IP at CODE_IP, so IP differences measure that instruction alone.
    std::function<void(const Registers& before, const Registers& after)> check;
};

// Little-endian: the bytes 00 8F read as 0x8F00. The second byte comes from the next linear
// address, without a wrap at the segment's end.
Word word_at(std::uint32_t linear) { return static_cast<Word>(guest_memory[linear] | guest_memory[linear + 1] << 8); }

// The quiet NaN an x87 delivers for a masked invalid operation: sign set, exponent all ones, top
// two significand bits set. The significand comes first in the initializer.
const Extended INDEFINITE{0xC000000000000000u, 0xFFFF};

// A shift of the word at [DS:0040] (BX), by CL or an immediate, whose CF and OF Unicorn
// with a write hook gets wrong. OF is checked where Intel defines it (-1: not).
struct MemoryShift {
    const char* name;
    Bytes code;
    // Zero where the count is an immediate, which then ignores it.
    std::uint8_t cl;
    // Whole words even for a byte shift, so that a write to the neighbouring byte shows: 0081 must
    // become 0002, with its upper byte still 00. The double shifts take their incoming bits from
    // ax.
    Word value, ax, result;
    bool carry;
    int overflow;
};

// Turns a table row into a full case. The lambdas run long after the table in own_cases() is gone,
// so they capture by value; [=] copies the row that m refers to, while [&] would leave it
// dangling.
OwnCase memory_shift_case(const MemoryShift& m)
{
    const Word ax = m.ax, cl = m.cl;
    // BX is 0x40 because the codes in the table address [BX], the word stored at DS:0040 below.
    return {m.name, {m.code}, [=](Registers& s) { s.r[0] = ax, s.r[1] = cl, s.r[3] = 0x40; },
            {{at(DS_, 0x40), {static_cast<std::uint8_t>(m.value), static_cast<std::uint8_t>(m.value >> 8)}}}, "",
            [=](const Registers&, const Registers& after) {
                EXPECT_EQ(word_at(at(DS_, 0x40)), m.result);
                EXPECT_EQ((after.eflags & flag::CF) != 0, m.carry);
                // Undefined OF is left unchecked, for a count other than one.
                if (m.overflow >= 0)
                    EXPECT_EQ((after.eflags & flag::OF) != 0, m.overflow == 1);
            }};
}

// For shifts that do not read AX; the register is still loaded with it.
constexpr std::uint16_t NO_AX = 0;

std::vector<OwnCase> own_cases()
{
    const Bytes fld1{0xD9, 0xE8};
    // Counts are taken modulo 32, so CL = CA shifts by 10: AF9B becomes FFEB, and bit 9, the last
    // one out, sets CF. SHRD moves 1238 to 091C and brings in the low bit of 000F on top, giving
    // 891C; the sign changed, so OF is set. SHLD by 4 gives 2380 plus the top four bits of F000,
    // so 238F, with bit 12 in CF.
    const MemoryShift memory_shifts[] = {
        {"SAR word to memory by CL takes CF from the last bit out", {0xD3, 0x3F}, 0xCA, 0xAF9B, NO_AX, 0xFFEB, true, -1},
        {"SHL byte to memory by CL sets OF from the new top bit", {0xD2, 0x27}, 1, 0x0081, NO_AX, 0x0002, true, 1},
        {"SHR word to memory by CL sets OF from the old top bit", {0xD3, 0x2F}, 1, 0x8001, NO_AX, 0x4000, true, 1},
        {"SHRD word to memory by CL", {0x0F, 0xAD, 0x07}, 1, 0x1238, 0x000F, 0x891C, false, 1},
        {"SHLD word to memory by an immediate", {0x0F, 0xA4, 0x07, 0x04}, 0, 0x1238, 0xF000, 0x238F, true, -1},
    };
    std::vector<OwnCase> cases;
    for (const MemoryShift& m : memory_shifts)
        cases.push_back(memory_shift_case(m));
    std::vector<OwnCase> rest = {
        {"a 32-bit offset past FFFF stops the run", {{0x67, 0x8B, 0x00}}, [](Registers& s) { s.r[0] = 0x10000; }, {},
         "Adresse au-dela de 64 Ko dans le segment\n",
         [](const Registers& before, const Registers& after) {
             // IP still points at the instruction and EAX keeps 10000, the first offset past the
             // segment's end: the load had no effect.
             EXPECT_EQ(after.ip, before.ip);
             EXPECT_EQ(after.r[0], before.r[0]);
         }},
        {"a 32-bit offset past FFFF in a string stops the run", {{0x67, 0xA4}}, [](Registers& s) { s.r[6] = 0x12345; }, {},
         "Adresse au-dela de 64 Ko dans le segment\n",
         [](const Registers& before, const Registers& after) { EXPECT_EQ(after.r[7], before.r[7]); }},
        {"an x87 operand past FFFF stops the run", {{0x67, 0xDD, 0x00}}, [](Registers& s) { s.r[0] = 0x1FFF0; }, {},
         "Adresse au-dela de 64 Ko dans le segment\n",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.ip, before.ip);
             // Two bits per register, 11 for empty: FFFF means that the stopped FLD pushed
             // nothing.
             EXPECT_EQ(x87_unit.tags, 0xFFFF);
         }},
        {"an x87 encoding the Pentium lacks stops the run", {{0xDB, 0xF0}}, {}, {}, "Instruction INCONNUE\n",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.ip, before.ip);
             EXPECT_EQ(x87_unit.tags, 0xFFFF);
         }},
        {"FFREEP frees and pops", {fld1, {0xD9, 0xEB}, {0xDF, 0xC1}}, {}, {}, "",
         [](const Registers&, const Registers&) {
             // The two loads fill physical registers 7 and 6. FFREEP ST(1) empties 7, then the pop
             // empties 6 and moves the top back to 7.
             EXPECT_EQ(fpu_top(x87_unit), 7u);
             EXPECT_EQ(x87_unit.tags, 0xFFFF);
         }},
        {"o32 FNSAVE stores 108 bytes", {fld1, {0xD9, 0xEB}, {0x66, 0xDD, 0x36, 0x00, 0x02}}, {}, {}, "",
         [](const Registers&, const Registers&) {
             // The 32-bit environment takes 28 bytes, so the registers start at 0200 + 1C, with
             // ST(0), here pi, first. Eight registers of ten bytes bring the total to 108.
             const Bytes pi = {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40};
             EXPECT_TRUE(std::equal(pi.begin(), pi.end(), guest_memory + at(DS_, 0x021C)));
             EXPECT_EQ(word_at(at(DS_, 0x0202)), 0xFFFF) << "the control word's reserved half";
             // FNSAVE reinitializes the x87 after storing, which empties the stack.
             EXPECT_EQ(x87_unit.tags, 0xFFFF);
         }},
        {"a ninth load overflows the x87 stack", {fld1, fld1, fld1, fld1, fld1, fld1, fld1, fld1, fld1}, {}, {}, "",
         [](const Registers&, const Registers&) {
             // Eight loads fill the stack, so the ninth finds its register in use. C1 set with SF
             // means overflow; the underflow case below expects it clear.
             EXPECT_EQ(x87_unit.status & (fsw::IE | fsw::SF | fsw::C1), fsw::IE | fsw::SF | fsw::C1);
             EXPECT_EQ(to_extended(st(x87_unit, 0)).sign_exponent, INDEFINITE.sign_exponent);
             EXPECT_EQ(to_extended(st(x87_unit, 0)).significand, INDEFINITE.significand);
             EXPECT_EQ(physical_tag(x87_unit, physical_index(x87_unit, 0)), Tag::special);
         }},
        {"FADD of an empty register underflows", {{0xD8, 0xC1}}, {}, {}, "",
         [](const Registers&, const Registers&) {
             EXPECT_EQ(x87_unit.status & (fsw::IE | fsw::SF | fsw::C1), fsw::IE | fsw::SF);
         }},
        {"ENTER at level 3 copies two frame pointers", {{0xC8, 0x04, 0x00, 0x03}},
         [](Registers& s) { s.r[5] = 0x0F00, s.r[4] = 0x1000; },
         {{at(SS_, 0x0EFE), {0x11, 0x11}}, {at(SS_, 0x0EFC), {0x22, 0x22}}}, "",
         [](const Registers&, const Registers& after) {
             // BP goes to 0FFE, and that address becomes the new frame. Level 3 then copies two
             // words from below the old BP, 0EFE and 0EFC, and pushes the new frame itself; the 4
             // bytes of locals take SP from 0FF8 to 0FF4.
             EXPECT_EQ(word_at(at(SS_, 0x0FFE)), 0x0F00);  // BP
             EXPECT_EQ(word_at(at(SS_, 0x0FFC)), 0x1111);
             EXPECT_EQ(word_at(at(SS_, 0x0FFA)), 0x2222);
             EXPECT_EQ(word_at(at(SS_, 0x0FF8)), 0x0FFE);  // the new frame
             EXPECT_EQ(after.r[5], 0x0FFEu);
             EXPECT_EQ(after.r[4], 0x0FF4u);
         }},
        {"ENTER with EBP at level 2", {{0x66, 0xC8, 0x00, 0x00, 0x02}},
         [](Registers& s) { s.r[5] = 0xABCD0F00, s.r[4] = 0x1000; }, {{at(SS_, 0x0EFC), {1, 2, 3, 4}}}, "",
         [](const Registers&, const Registers& after) {
             // With an operand size of 32 bits each push takes four bytes: EBP at 0FFC, the one
             // copied pointer at 0FF8, the new frame at 0FF4. There are no locals, so SP stays
             // there.
             EXPECT_EQ(word_at(at(SS_, 0x0FFC)), 0x0F00);
             EXPECT_EQ(word_at(at(SS_, 0x0FFE)), 0xABCD);
             EXPECT_EQ(word_at(at(SS_, 0x0FF8)), 0x0201);
             EXPECT_EQ(word_at(at(SS_, 0x0FF4)), 0x0FFC);
             EXPECT_EQ(after.r[5], 0xABCD0FFCu);  // only BP: the stack is 16-bit
             EXPECT_EQ(after.r[4], 0x0FF4u);
         }},
        {"BOUND out of range raises interrupt 5 at the BOUND", {{0x62, 0x07}},
         [](Registers& s) { s.r[0] = 0x0011, s.r[3] = 0x40, s.eflags = 0x0202; },
         {{at(DS_, 0x40), {0x00, 0x00, 0x10, 0x00}}, {0x14, {0x34, 0x12, 0x78, 0x56}}}, "",
         [](const Registers& before, const Registers& after) {
             // AX = 11 is one above the upper bound 10. Vector 5 lies at 5 * 4 = 14 and holds the
             // offset 1234, then the segment 5678.
             EXPECT_EQ(after.seg[1], 0x5678);
             EXPECT_EQ(after.ip, 0x1234);
             EXPECT_EQ(after.r[4], before.r[4] - 6);
             // BOUND is a fault, so the IP pushed is its own and not that of the next instruction.
             // FLAGS, CS and IP make up the six bytes; IF is kept in the pushed FLAGS and cleared
             // in the CPU.
             EXPECT_EQ(word_at(at(SS_, 0x0FFA)), CODE_IP);
             EXPECT_EQ(word_at(at(SS_, 0x0FFC)), CODE_SEGMENT);
             EXPECT_EQ(word_at(at(SS_, 0x0FFE)) & 0x0200, 0x0200);
             EXPECT_EQ(after.eflags & 0x0200, 0u);
         }},
        {"BOUND with doublewords is signed", {{0x66, 0x62, 0x07}},
         [](Registers& s) { s.r[0] = 0xFFFFFFF0, s.r[3] = 0x40; },
         {{at(DS_, 0x40), {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}, "",
         [](const Registers& before, const Registers& after) {
             // EAX is -16, between the bounds -256 and -1, so execution goes on after the three
             // bytes.
             EXPECT_EQ(after.ip, before.ip + 3);
             EXPECT_EQ(after.seg[1], CODE_SEGMENT);
         }},
        {"HLT leaves with IP after it", {{0xF4}}, {}, {}, "",
         [](const Registers& before, const Registers& after) {
             EXPECT_TRUE(cpu_halted);
             EXPECT_EQ(after.ip, before.ip + 1);
         }},
        {"TEST again at F7 /1", {{0xF7, 0x0F, 0x10, 0xCB}}, [](Registers& s) { s.r[3] = 0x40, s.eflags = 0x0803; },
         {{at(DS_, 0x40), {0x00, 0x8F}}}, "",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.ip, before.ip + 4);
             EXPECT_EQ(word_at(at(DS_, 0x40)), 0x8F00);
             // 8F00 AND CB10 is 8B00: the sign is set, and the zero low byte has even parity. CF
             // and OF, both set at the start, must be cleared; AF is masked out because TEST
             // leaves it undefined.
             EXPECT_EQ(after.eflags & flag::STATUS & ~flag::AF, flag::SF | flag::PF);  // 8B00
         }},
        {"CLTS does nothing", {{0x0F, 0x06}}, {}, {}, "",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.ip, before.ip + 2);
             EXPECT_EQ(after.eflags, before.eflags);
         }},
    };
    // The order of the cases has no bearing on their results, as each test resets the machine
    // first.
    cases.insert(cases.end(), rest.begin(), rest.end());
    return cases;
}

void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.name; }

class OwnCaseTest : public testing::TestWithParam<OwnCase> {};

// Runs the program on our CPU alone, one instruction at a time, then judges the last one by its
// output and by the case's own check.
TEST_P(OwnCaseTest, RunsAsARealCpu)
{
    const OwnCase& c = GetParam();
    reset_ours(11);
    Registers s = case_start();
    if (c.setup)
        c.setup(s);
    set_our_registers(s);
    for (const Stored& m : c.memory)
        std::memcpy(guest_memory + m.linear, m.bytes.data(), m.bytes.size());
    Registers before = s;
    std::string shown;
    for (const Bytes& code : c.program) {
        cpu.IP = CODE_IP;
        for (std::size_t i = 0; i < code.size(); ++i)
            guest_memory[linear_address(cpu.CS, cpu.IP) + i] = code[i];
        // Taken after IP is set back and before the run, so that a check can compare against the
        // instruction's own address.
        before = our_registers();
        // Captured afresh for each instruction, since GoogleTest allows one capture at a time;
        // just the last one's text is kept for the comparison.
        testing::internal::CaptureStdout();
        run_ours();
        shown = testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(shown, c.message);
    c.check(before, our_registers());
    // Later tests expect the subset machine. The checks above are EXPECTs, which do not return on
    // failure, so this line is still reached; an ASSERT in this body could skip it.
    machine_kind = MachineKind::subset;
}

INSTANTIATE_TEST_SUITE_P(HandPicked, OwnCaseTest, testing::ValuesIn(own_cases()), case_name<OwnCase>);

}  // namespace
