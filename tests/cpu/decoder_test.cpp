// The Pentium decoder on hand-picked encodings: prefixes as a real CPU takes them, 16-bit
// and 32-bit effective addresses, immediates and branch targets, the encodings the CPU
// refuses, the 15-byte limit, and the layout of the opcode maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/disasm/instruction_text.h"
#include "cpu/x86/decoder.h"
#include "cpu/x86/opcode_maps.h"

namespace {

using namespace x86;
using Bytes = std::vector<std::uint8_t>;

// Decodes an encoding as if it stood at code offset 0x0100 unless a test says otherwise; the
// offset matters only to tests that look at branch_target. The reader lambda borrows the vector by
// reference, so it is valid just for the duration of this call. A read past the end yields 0x90,
// so an instruction that takes one byte too many shows up as a wrong length or immediate, not as
// an out-of-range access.
X86Instruction decode(const Bytes& bytes, std::uint32_t offset = 0x0100)
{
    // Past the given bytes the stream holds NOPs, so that a decoder reading too far is seen.
    return decode_x86([&bytes](unsigned k) { return k < bytes.size() ? bytes[k] : std::uint8_t{0x90}; }, offset);
}

// Joins the bytes as two digits and a space each, the last byte included. The printer for
// InvalidCase relies on that trailing space to separate the bytes from its reason text.
std::string hex(const Bytes& bytes)
{
    std::string text;
    for (std::uint8_t b : bytes)
        text += hex_digits(b, 2) + " ";
    return text;
}

// One row of the prefix table: an encoding and what decoding it must give. The sizes are in bits.
// Invalid rows carry full expectations too, because the decoder must still fill in what it had
// read before refusing.
struct PrefixCase {
    Bytes bytes;
    // Prefixes are included. When the 15-byte limit is passed, 15 is expected, not the length the
    // encoding would have had.
    unsigned length;
    bool valid;
    int segment;  // the effective segment, or -1 where the instruction has no memory operand
    Rep rep;
    // 8 for byte forms, even under a 66 prefix; otherwise 16, or 32 with 66.
    unsigned operand_size;
    unsigned address_size;
    // The first byte after the prefixes, so 0F for a two-byte opcode. It stays 0x00 when the limit
    // is hit among the prefixes, as with fifteen 26 bytes before a NOP, but is C7 when only the
    // immediate passes the limit.
    std::uint8_t counted_opcode;
};

// googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// PrefixCase. Without it a failing row would be reported as a dump of the raw object instead of
// the encoding.
void PrintTo(const PrefixCase& c, std::ostream* out) { *out << hex(c.bytes); }

// Carries no state of its own; it binds the parameter type so that each table row runs as a
// separate test and one failing row does not hide the rest.
class Prefixes : public testing::TestWithParam<PrefixCase> {};

TEST_P(Prefixes, AreTakenAsTheCpuTakesThem)
{
    const PrefixCase& c = GetParam();
    const X86Instruction instruction = decode(c.bytes);
    EXPECT_EQ(instruction.length, c.length);
    EXPECT_EQ(instruction.valid, c.valid);
    // A row with NONE skips both checks, so it makes no claim about memory_operand. The string
    // instructions such as A4 and AE-type rows use NONE as well.
    if (c.segment >= 0) {
        EXPECT_TRUE(instruction.memory_operand);
        EXPECT_EQ(static_cast<int>(instruction.address.segment), c.segment);
    }
    // Where F2 and F3 both occur, the later one must win: F3 F2 A4 gives repne, F2 F3 A5 gives
    // rep.
    EXPECT_EQ(instruction.prefixes.rep, c.rep);
    EXPECT_EQ(instruction.operand_size, c.operand_size);
    EXPECT_EQ(instruction.address_size, c.address_size);
    EXPECT_EQ(instruction.counted_opcode, c.counted_opcode);
}

// The values follow the x86 segment register numbers and are compared with the Segment enumerator
// cast to int, so their order cannot be changed freely. They are ints rather than Segment values
// to leave room for the -1 of NONE.
constexpr int ES = 0, CS = 1, SS = 2, DS = 3, FS = 4, GS = 5, NONE = -1;

// clang-format off
const PrefixCase prefix_cases[] = {
    {{0x8B, 0x07},                         2, true,  DS, Rep::none,  16, 16, 0x8B},
    {{0x26, 0x8B, 0x07},                   3, true,  ES, Rep::none,  16, 16, 0x8B},
    // Of several segment overrides the last counts.
    {{0x26, 0x2E, 0x8B, 0x07},             4, true,  CS, Rep::none,  16, 16, 0x8B},
    {{0x65, 0x64, 0x8B, 0x46, 0x00},       5, true,  FS, Rep::none,  16, 16, 0x8B},
    {{0x36, 0x8B, 0x07},                   3, true,  SS, Rep::none,  16, 16, 0x8B},
    {{0x65, 0x8B, 0x07},                   3, true,  GS, Rep::none,  16, 16, 0x8B},
    // A repeated size prefix is the same as one.
    {{0x66, 0x66, 0xB8, 1, 2, 3, 4},       7, true,  NONE, Rep::none, 32, 16, 0xB8},
    {{0x66, 0xB8, 1, 2, 3, 4},             6, true,  NONE, Rep::none, 32, 16, 0xB8},
    // The direct offset follows the address size, the immediate the operand size.
    {{0x67, 0xA1, 1, 2, 3, 4},             6, true,  DS, Rep::none,  16, 32, 0xA1},
    {{0x66, 0x67, 0xA3, 1, 2, 3, 4},       7, true,  DS, Rep::none,  32, 32, 0xA3},
    {{0x66, 0xC7, 0x06, 1, 2, 3, 4, 5, 6}, 9, true,  DS, Rep::none,  32, 16, 0xC7},
    // Byte forms stay byte forms under 66.
    {{0x66, 0x88, 0x07},                   3, true,  DS, Rep::none,  8,  16, 0x88},
    // Of F2 and F3 the last counts.
    {{0xF3, 0xF2, 0xA4},                   3, true,  NONE, Rep::repne, 8, 16, 0xA4},
    {{0xF2, 0xF3, 0xA5},                   3, true,  NONE, Rep::rep,  16, 16, 0xA5},
    {{0xF3, 0x66, 0xAB},                   3, true,  NONE, Rep::rep,  32, 16, 0xAB},
    // Two-byte opcodes are counted by their 0F.
    {{0x66, 0x0F, 0xB6, 0x07},             4, true,  DS, Rep::none,  32, 16, 0x0F},
    // LOCK only on a read-modify-write of memory.
    {{0xF0, 0x01, 0x07},                   3, true,  DS, Rep::none,  16, 16, 0x01},
    {{0xF0, 0x86, 0x07},                   3, true,  DS, Rep::none,  8,  16, 0x86},
    {{0xF0, 0x0F, 0xAB, 0x07},             4, true,  DS, Rep::none,  16, 16, 0x0F},
    {{0xF0, 0x0F, 0xC7, 0x0F},             4, true,  DS, Rep::none,  16, 16, 0x0F},
    {{0xF0, 0xF6, 0x17},                   3, true,  DS, Rep::none,  8,  16, 0xF6},
    {{0xF0, 0x90},                         2, false, NONE, Rep::none, 16, 16, 0x90},
    {{0xF0, 0x01, 0xC0},                   3, false, NONE, Rep::none, 16, 16, 0x01},
    {{0xF0, 0x39, 0x07},                   3, false, DS, Rep::none,  16, 16, 0x39},
    {{0xF0, 0x0F, 0xA3, 0x07},             4, false, DS, Rep::none,  16, 16, 0x0F},
    {{0xF0, 0xF6, 0x27},                   3, false, DS, Rep::none,  8,  16, 0xF6},
    {{0xF0, 0x8B, 0x07},                   3, false, DS, Rep::none,  16, 16, 0x8B},
    // Fifteen bytes are the most: fourteen prefixes and a NOP still run, one more does not.
    {{0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x90},
                                           15, true,  NONE, Rep::none, 16, 16, 0x90},
    {{0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x90},
                                           15, false, NONE, Rep::none, 16, 16, 0x00},
    // A long instruction that passes the limit only with its immediate.
    {{0x66, 0x67, 0x26, 0x26, 0x26, 0xC7, 0x84, 0x88, 1, 2, 3, 4, 5, 6, 7, 8},
                                           15, false, ES, Rep::none,  32, 32, 0xC7},
    {{0x66, 0x67, 0x26, 0x26, 0xC7, 0x84, 0x88, 1, 2, 3, 4, 5, 6, 7, 8},
                                           15, true,  ES, Rep::none,  32, 32, 0xC7},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Prefixes, testing::ValuesIn(prefix_cases));

// One row of the effective address table, with the address split into its parts. An absent base or
// index is NO, and scale is then still 1.
struct AddressCase {
    Bytes bytes;
    unsigned length;
    // Scale is the multiplier itself, not the two-bit field. SIB 8D is 10 001 101 in binary: field
    // 2 gives scale 4, index 1 is ECX, and base 5 under mod 0 means no base but a disp32.
    std::uint8_t base, index, scale;
    // In bytes: 0, 1, 2 or 4. It tells a displacement of zero that is encoded from one that is
    // absent, as 8B 46 00 under a 3E prefix has size 1 and value 0.
    std::uint8_t displacement_size;
    // Sign-extended from its encoded size to 32 bits, so the 16-bit bytes 00 80 give -32768.
    std::int32_t displacement;
    // The first is what the addressing form implies, the second what applies after overrides. With
    // 3E 8B 46 00 the BP base implies SS, yet the access goes to DS.
    Segment default_segment, segment;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << hex(c.bytes); }

class EffectiveAddresses : public testing::TestWithParam<AddressCase> {};

TEST_P(EffectiveAddresses, GiveBaseIndexScaleDisplacementAndSegment)
{
    const AddressCase& c = GetParam();
    const X86Instruction instruction = decode(c.bytes);
    // Fatal, unlike the checks below, since the address fields have no meaning to compare without
    // a memory operand.
    ASSERT_TRUE(instruction.memory_operand);
    const EffectiveAddress& a = instruction.address;
    EXPECT_EQ(instruction.length, c.length);
    EXPECT_EQ(a.base, c.base);
    EXPECT_EQ(a.index, c.index);
    EXPECT_EQ(a.scale, c.scale);
    EXPECT_EQ(a.displacement_size, c.displacement_size);
    EXPECT_EQ(a.displacement, c.displacement);
    EXPECT_EQ(a.default_segment, c.default_segment);
    EXPECT_EQ(a.segment, c.segment);
}

// The same register numbers serve both address sizes, so a row for [BX+SI] also names eBX and eSI.
// No row uses eDX, which is why the declaration is marked as possibly unused.
[[maybe_unused]] constexpr std::uint8_t eAX = 0, eCX = 1, eDX = 2, eBX = 3, eSP = 4, eBP = 5, eSI = 6, eDI = 7, NO = NO_REGISTER;
using S = Segment;

// clang-format off
const AddressCase address_cases[] = {
    {{0x8B, 0x00},             2, eBX, eSI, 1, 0, 0,       S::DS, S::DS},
    {{0x8B, 0x03},             2, eBP, eDI, 1, 0, 0,       S::SS, S::SS},
    {{0x8B, 0x46, 0xFE},       3, eBP, NO,  1, 1, -2,      S::SS, S::SS},
    {{0x8B, 0x47, 0x7F},       3, eBX, NO,  1, 1, 127,     S::DS, S::DS},
    // 16-bit displacements are sign-extended like 8-bit ones.
    {{0x8B, 0x86, 0x00, 0x80}, 4, eBP, NO,  1, 2, -32768,  S::SS, S::SS},
    {{0x8B, 0x84, 0xFF, 0x7F}, 4, eSI, NO,  1, 2, 32767,   S::DS, S::DS},
    // mod 0, rm 6: the direct address, in DS although it has the BP encoding.
    {{0x8B, 0x06, 0x34, 0x12}, 4, NO,  NO,  1, 2, 0x1234,  S::DS, S::DS},
    {{0x3E, 0x8B, 0x46, 0x00}, 4, eBP, NO,  1, 1, 0,       S::SS, S::DS},
    {{0x26, 0x8B, 0x05},       3, eDI, NO,  1, 0, 0,       S::DS, S::ES},
    // 32-bit addressing: base by rm, a SIB for rm 4, disp32 alone for mod 0 rm 5.
    {{0x67, 0x8B, 0x00},       3, eAX, NO,  1, 0, 0,       S::DS, S::DS},
    {{0x67, 0x8B, 0x05, 0x78, 0x56, 0x34, 0x12}, 7, NO, NO, 1, 4, 0x12345678, S::DS, S::DS},
    {{0x67, 0x8B, 0x45, 0x00}, 4, eBP, NO,  1, 1, 0,       S::SS, S::SS},
    {{0x67, 0x8B, 0x04, 0x24}, 4, eSP, NO,  1, 0, 0,       S::SS, S::SS},
    {{0x67, 0x8B, 0x04, 0x8D, 0x78, 0x56, 0x34, 0x12}, 8, NO, eCX, 4, 4, 0x12345678, S::DS, S::DS},
    // Without a base the default segment is DS even when the index is EBP.
    {{0x67, 0x8B, 0x04, 0x6D, 0, 0, 0, 0}, 8, NO, eBP, 2, 4, 0, S::DS, S::DS},
    {{0x67, 0x8B, 0x44, 0x25, 0xF0}, 5, eBP, NO, 1, 1, -16, S::SS, S::SS},
    {{0x67, 0x8B, 0x84, 0xC8, 0x00, 0x00, 0x00, 0x80}, 8, eAX, eCX, 8, 4, INT32_MIN, S::DS, S::DS},
    {{0x67, 0x8B, 0x14, 0x7E}, 4, eSI, eDI, 2, 0, 0,      S::DS, S::DS},
    {{0x67, 0x64, 0x8B, 0x1C, 0x9B}, 5, eBX, eBX, 4, 0, 0, S::DS, S::FS},
    {{0x67, 0x8B, 0x54, 0x24, 0x08}, 5, eSP, NO, 1, 1, 8,  S::SS, S::SS},
    // 16-bit operands with 32-bit addresses and the other way round.
    {{0x66, 0x8B, 0x46, 0xFE}, 4, eBP, NO,  1, 1, -2,      S::SS, S::SS},
    {{0x67, 0x66, 0x8B, 0x4B, 0xFF}, 5, eBX, NO, 1, 1, -1, S::DS, S::DS},
    // A direct offset without ModRM.
    {{0xA0, 0x34, 0x12},       3, NO,  NO,  1, 2, 0x1234,  S::DS, S::DS},
    {{0x36, 0xA2, 0x00, 0x80}, 4, NO,  NO,  1, 2, -32768,  S::DS, S::SS},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, EffectiveAddresses, testing::ValuesIn(address_cases));

// One refused encoding. The reason text is for failure output and is not compared with anything.
struct InvalidCase {
    Bytes bytes;
    unsigned length;  // what "n" skips: the ModRM and displacement count as for a valid form
    const char* why;
};

void PrintTo(const InvalidCase& c, std::ostream* out) { *out << hex(c.bytes) << c.why; }

class InvalidEncodings : public testing::TestWithParam<InvalidCase> {};

// A refused instruction must still have the right length, or whatever steps over it would land in
// the middle of its bytes. FE 7E 02 has mod 1 in its ModRM, so the displacement byte makes it 3
// long; C6 48 05 01 also counts its immediate and is 4 long. For 0F 20 just the two opcode bytes
// count.
TEST_P(InvalidEncodings, AreInvalidWithTheirLength)
{
    const InvalidCase& c = GetParam();
    const X86Instruction instruction = decode(c.bytes);
    EXPECT_FALSE(instruction.valid);
    EXPECT_EQ(instruction.length, c.length);
}

// clang-format off
const InvalidCase invalid_cases[] = {
    {{0xFE, 0x10},             2, "FE /2"},
    {{0xFE, 0x7E, 0x02},       3, "FE /7 with a displacement"},
    {{0xFF, 0x38},             2, "FF /7"},
    {{0xFF, 0xD8},             2, "far CALL through a register"},
    {{0xFF, 0xE8},             2, "far JMP through a register"},
    {{0x8F, 0xC8},             2, "8F /1"},
    {{0xC6, 0x48, 0x05, 0x01}, 4, "C6 /1"},
    {{0xC7, 0xC8, 0x05, 0x00}, 4, "C7 /1"},
    {{0x8D, 0xC0},             2, "LEA of a register"},
    {{0xC4, 0xC0},             2, "LES from a register"},
    {{0x0F, 0xB2, 0xC0},       3, "LSS from a register"},
    {{0x62, 0xC0},             2, "BOUND with a register"},
    {{0x63, 0x07},             2, "ARPL: protected mode only"},
    {{0x8E, 0xC8},             2, "MOV CS,AX"},
    {{0x8C, 0xF0},             2, "segment register 6"},
    {{0x8E, 0x3F},             2, "segment register 7"},
    {{0x0F, 0x00, 0x06, 0x34, 0x12}, 5, "0F 00: SLDT"},
    {{0x0F, 0x01, 0x16, 0x34, 0x12}, 5, "0F 01: LGDT"},
    {{0x0F, 0x01, 0xE0},       3, "0F 01: SMSW"},
    {{0x0F, 0xBA, 0x00, 0x05}, 4, "0F BA /0"},
    {{0x0F, 0xBA, 0x18, 0x05}, 4, "0F BA /3 memory"},
    {{0x0F, 0xBA, 0xD0, 0x05}, 4, "0F BA /2 register"},
    {{0x0F, 0xC7, 0xC8},       3, "CMPXCHG8B of a register"},
    {{0x0F, 0xC7, 0x17},       3, "0F C7 /2"},
    {{0x0F, 0x0B},             2, "UD2"},
    {{0x0F, 0x20},             2, "MOV from a control register"},
    {{0x0F, 0x30},             2, "WRMSR"},
    {{0x0F, 0xFF},             2, "0F FF"},
    {{0xD9, 0xE2},             2, "an x87 encoding no CPU runs"},
    {{0xD9, 0x08},             2, "D9 /1 memory"},
    {{0xDB, 0xE8},             2, "a later CPU's x87 instruction (FUCOMI)"},
    {{0xDD, 0x2E, 0x34, 0x12}, 4, "DD /5 memory"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, InvalidEncodings, testing::ValuesIn(invalid_cases));

// Checks that immediate holds the first constant in the byte stream and immediate2 the one after
// it, with sizes in bytes and values read low byte first.
TEST(Decoder, ImmediatesInOperandOrder)
{
    // ENTER has a 16-bit frame size followed by an 8-bit nesting level, so the two sizes differ
    // and swapping them would be noticed.
    const X86Instruction enter = decode({0xC8, 0x10, 0x00, 0x01});
    EXPECT_EQ(enter.length, 4);
    EXPECT_EQ(enter.immediate.size, 2);
    EXPECT_EQ(enter.immediate.value, 0x0010u);
    EXPECT_EQ(enter.immediate2.size, 1);
    EXPECT_EQ(enter.immediate2.value, 0x01u);

    // A far pointer is stored offset first, then selector: 5678 goes to immediate and 1234 to
    // immediate2.
    const X86Instruction far_call = decode({0x9A, 0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(far_call.length, 5);
    EXPECT_EQ(far_call.immediate.value, 0x5678u);
    EXPECT_EQ(far_call.immediate2.value, 0x1234u);

    // The 66 prefix widens the offset to four bytes but leaves the selector at two, hence 1 + 1 +
    // 4 + 2 = 8 bytes.
    const X86Instruction far_call_32 = decode({0x66, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x00, 0xF0});
    EXPECT_EQ(far_call_32.length, 8);
    EXPECT_EQ(far_call_32.immediate.size, 4);
    EXPECT_EQ(far_call_32.immediate.value, 0x12345678u);
    EXPECT_EQ(far_call_32.immediate2.value, 0xF000u);

    // A displacement comes before the immediate.
    const X86Instruction add = decode({0x81, 0x47, 0x02, 0x34, 0x12});
    EXPECT_EQ(add.address.displacement, 2);
    EXPECT_EQ(add.immediate.value, 0x1234u);

    // Ibs keeps the byte as stored; signed_value extends it.
    const X86Instruction push = decode({0x6A, 0xFF});
    EXPECT_EQ(push.immediate.value, 0xFFu);
    EXPECT_EQ(push.immediate.signed_value(), -1);
    // The immediate of 6B stays one byte under 66, so 80 extends to -128.
    EXPECT_EQ(decode({0x66, 0x6B, 0xC0, 0x80}).immediate.signed_value(), -128);
}

// An encoding, the offset its first byte stands at, and the absolute offset it must lead to.
struct BranchCase {
    Bytes bytes;
    std::uint32_t offset;
    std::uint32_t target;
};

// The target is the offset plus the whole length, prefixes included, plus the signed displacement,
// cut to the operand size. 75 F0 at 0005 gives 5 + 2 - 16 = -9, which is FFF7 in 16 bits. 26 74 00
// at 0100 gives 0103, because the prefix byte counts.
TEST(Decoder, BranchTargetsFollowTheNextOffsetAndWrapInOperandSize)
{
    // Wrapping is tried in both directions: 0F 8C 00 80 at 8000 adds or subtracts 8000 after 8004
    // and ends at 0004 either way. With 66, FFF0 + 6 + 10000 stays 1FFF6.
    const BranchCase cases[] = {
        {{0xEB, 0xFE}, 0x0100, 0x0100},
        {{0x74, 0x05}, 0x0100, 0x0107},
        {{0xE9, 0x20, 0x00}, 0x0100, 0x0123},
        {{0xE8, 0xF0, 0xFF}, 0x0010, 0x0003},
        {{0x75, 0xF0}, 0x0005, 0xFFF7},
        {{0x0F, 0x84, 0x00, 0x01}, 0x0100, 0x0204},
        {{0x0F, 0x8C, 0x00, 0x80}, 0x8000, 0x0004},
        {{0xE2, 0xFE}, 0x0110, 0x0110},
        {{0x26, 0x74, 0x00}, 0x0100, 0x0103},
        // 32-bit operand size: the displacement is four bytes and nothing wraps at 64 KB.
        {{0x66, 0xE9, 0x00, 0x00, 0x01, 0x00}, 0xFFF0, 0x1FFF6},
        {{0x66, 0x0F, 0x85, 0xFA, 0xFF, 0xFF, 0xFF}, 0x0000, 0x0001},
    };
    for (const BranchCase& c : cases) {
        const X86Instruction instruction = decode(c.bytes, c.offset);
        // These rows list complete instructions, so the length must equal the byte count; a
        // displacement read too wide would run into the NOP padding and make it larger.
        EXPECT_EQ(instruction.length, c.bytes.size()) << hex(c.bytes);
        EXPECT_EQ(instruction.branch_target, c.target) << hex(c.bytes);
    }
}

// An encoding and the map entry it must select. The meaning of sub depends on the family: an Alu
// value for alu, a Cond for jcc and setcc, a Segment for load_far_pointer.
struct KeyCase {
    Bytes bytes;
    Family family;
    std::uint8_t sub;
    // The text as it stands in the map, so E3 keeps both names joined by a bar whatever the
    // address size.
    const char* mnemonic;
};

// For group opcodes the entry must come from the ModRM reg field, not from the opcode alone. 83 E8
// has ModRM 11 101 000, so reg is 5 and the operation SUB; D0 F0 has reg 6 and must give SAL.
TEST(Decoder, GivesTheExecutorKeyOfTheSelectedOperation)
{
    // Generic because the rows draw on a different enumeration for nearly each family, while the
    // entry stores a plain byte.
    auto sub = [](auto value) { return static_cast<std::uint8_t>(value); };
    const KeyCase cases[] = {
        {{0x00, 0xC0}, Family::alu, sub(Alu::add), "ADD"},
        {{0x3D, 0x00, 0x00}, Family::alu, sub(Alu::cmp), "CMP"},
        {{0x83, 0xE8, 0x01}, Family::alu, sub(Alu::sub), "SUB"},
        {{0x82, 0xF0, 0x01}, Family::alu, sub(Alu::xor_), "XOR"},
        {{0xC1, 0xF8, 0x01}, Family::shift, sub(Shift::sar), "SAR"},
        {{0xD0, 0xF0}, Family::shift, sub(Shift::sal), "SAL"},
        {{0xF7, 0xD8}, Family::unary, sub(Unary::neg), "NEG"},
        {{0xF6, 0xC8, 0x01}, Family::unary, sub(Unary::test), "TEST"},
        {{0xFF, 0x37}, Family::push, 0, "PUSH"},
        {{0xFE, 0xC8}, Family::inc_dec, sub(IncDec::dec), "DEC"},
        {{0x7F, 0x00}, Family::jcc, sub(Cond::nle), "JNLE"},
        {{0x0F, 0x9A, 0xC0}, Family::setcc, sub(Cond::p), "SETP"},
        {{0x0F, 0xBA, 0xF8, 0x01}, Family::bit_test, sub(BitOp::btc), "BTC"},
        {{0x0F, 0xB4, 0x07}, Family::load_far_pointer, sub(Segment::FS), "LFS"},
        {{0x0F, 0xBF, 0xC0}, Family::extend, sub(Extend::sign), "MOVSX"},
        {{0x0F, 0xAD, 0xC0}, Family::double_shift, sub(DoubleShift::shrd), "SHRD"},
        {{0xE3, 0x00}, Family::loop, sub(Loop::jcxz), "JCXZ|JECXZ"},
        {{0xAE}, Family::string, sub(StringOp::scas), "SCASB"},
        {{0xDD, 0xD9}, Family::x87, 5, "ESC DD"},
    };
    for (const KeyCase& c : cases) {
        const X86Instruction instruction = decode(c.bytes);
        EXPECT_TRUE(instruction.valid) << hex(c.bytes);
        EXPECT_EQ(instruction.entry.family, c.family) << hex(c.bytes);
        EXPECT_EQ(instruction.entry.sub, c.sub) << hex(c.bytes);
        // Compares the characters; comparing the pointers would depend on where the literals are
        // stored.
        EXPECT_STREQ(instruction.entry.mnemonic, c.mnemonic) << hex(c.bytes);
    }
}

// The maps are indexed directly by opcode, so a row left out or entered twice would shift those
// after it and select wrong instructions. The stored opcode exposes that.
TEST(OpcodeMaps, EveryRowSitsAtItsOpcode)
{
    for (unsigned i = 0; i < 256; ++i) {
        EXPECT_EQ(one_byte_map[i].opcode, i) << hex_digits(i, 2);
        // Two-byte rows store the 0F in the high byte, so index 84 must hold 0F84.
        EXPECT_EQ(two_byte_map[i].opcode, 0x0F00 | i) << "0F " << hex_digits(i, 2);
    }
    // Walks the groups by number up to g11v, so an enumerator placed after g11v would not be
    // visited unless this bound is moved.
    for (unsigned group = 0; group <= static_cast<unsigned>(Group::g11v); ++group)
        for (unsigned reg = 0; reg < 8; ++reg) {
            const OpcodeRow& entry = group_entry(static_cast<Group>(group), reg);
            // Slots without an instruction are skipped, since their opcode is not required to
            // match.
            if (entry.valid()) {
                EXPECT_EQ(entry.opcode, reg) << "group " << group << " reg " << reg;
            }
        }
}

// Sub values equal the encoding's own fields, so that the engine can take them from it.
TEST(OpcodeMaps, SubValuesFollowTheEncoding)
{
    // Below 40, bits 3 to 5 of an ALU opcode name the operation: 3D >> 3 is 7, which is CMP. The
    // family test passes over the other opcodes in this range, such as the segment prefix 26.
    for (unsigned op = 0; op < 0x40; ++op)
        if (one_byte_map[op].family == Family::alu) {
            EXPECT_EQ(one_byte_map[op].sub, op >> 3) << hex_digits(op, 2);
        }
    // Jcc short, Jcc near and SETcc share the condition in their low four bits, so one Cond
    // numbering must fit all three: 7F gives 15 and 0F 9A gives 10.
    for (unsigned low = 0; low < 16; ++low) {
        EXPECT_EQ(one_byte_map[0x70 + low].sub, low);
        EXPECT_EQ(two_byte_map[0x80 + low].sub, low);
        EXPECT_EQ(two_byte_map[0x90 + low].sub, low);
    }
    // In these two groups sub must equal reg in all eight slots, with none skipped. Reg 6 of g2
    // therefore keeps its own value, 6, and is not folded into the shift at reg 4.
    for (unsigned reg = 0; reg < 8; ++reg) {
        EXPECT_EQ(group_entry(Group::g1, reg).sub, reg);
        EXPECT_EQ(group_entry(Group::g2, reg).sub, reg);
    }
}

}  // namespace
