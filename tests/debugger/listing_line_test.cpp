// One listing line per instruction: the exact text and the measured length, for every
// shape and the special cases of the templates and tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/disasm/decoder.h"
#include "debugger/disasm/listing.h"
#include "cpu/engine/cpu_state.h"
#include "tests/debugger/guest_code.h"

namespace {

// Checks single listing lines: each case puts its bytes in guest memory, decodes them there,
// renders the result and compares both the exact text and the measured length. One parameterised
// test runs over five tables grouped by operand shape, and the separate tests after them cover
// what the tables hold fixed, namely the marker, another segment and the two address wraps. The
// segment is passed to both the decoder and the printer, while the offset travels inside the
// decoded instruction. Guest memory is a global shared by the cases, so the bytes have to be
// placed before each decode.
struct LineCase {
    // May hold more than the decoder counts: E2 FE is two bytes, yet its row expects a length of
    // 1.
    std::vector<std::uint8_t> bytes;
    std::string line;  // as the current (first) line at LOAD_SEGMENT:offset
    // In the tables this equals the number of bytes shown in the hex column, so a new row can be
    // checked by eye.
    unsigned length;
    // Last and defaulted so that rows can leave it out. Rows whose result depends on position give
    // their own, such as 74 F0 at 0005.
    std::uint16_t offset = 0x0100;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Without it a failing parameter would be shown as a dump of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.line; }

// Empty on purpose: TEST_P and the instantiations below need a named fixture that carries the
// parameter type.
class ListingLine : public testing::TestWithParam<LineCase> {};

TEST_P(ListingLine, PrintsTheTextAndMeasuresTheLength)
{
    const LineCase& c = GetParam();
    // The decoder is given only an address, so the bytes must be in memory first.
    place_code(LOAD_SEGMENT, c.offset, c.bytes);
    const DecodedInstruction instruction = decode_instruction(LOAD_SEGMENT, c.offset);
    // The whole string is compared, so the marker, the padding after the hex column and the
    // closing newline matter as much as the mnemonic. Passing true asks for the ">" marker.
    EXPECT_EQ(listing_line(LOAD_SEGMENT, instruction, true), c.line);
    EXPECT_EQ(instruction.length, c.length);
}

// clang-format off
const LineCase plain_cases[] = {
    {{0x90},             ">1586:0100 90        NOP\n", 1},
    {{0x26},             ">1586:0100 26        SEG=ES\n", 1},
    {{0xF3},             ">1586:0100 F3        REP/REPE\n", 1},
    {{0xCC},             ">1586:0100 CC        INT 03\n", 1},
    {{0x0F, 0x05},       ">1586:0100 0F        DB 0F\n", 1},
    // Templates that name an instruction without its operands count one byte.
    {{0x62, 0x06, 0x34}, ">1586:0100 62        BOUND ?\n", 1},
    {{0xE2, 0xFE},       ">1586:0100 E2        LOOP\n", 1},
    {{0xE3, 0x10},       ">1586:0100 E3        JCXZ\n", 1},
    {{0xD4, 0x0A},       ">1586:0100 D4        AAM\n", 1},
    {{0xA0, 0x34, 0x12}, ">1586:0100 A0        MOV AL?\n", 1},
    {{0x8D, 0x06, 0x34}, ">1586:0100 8D        LEA ??\n", 1},
    {{0x82, 0xC0, 0x05}, ">1586:0100 82        ??\n", 1},
    {{0xC7, 0x06, 0x34}, ">1586:0100 C7        MOV ?\n", 1},
};

// Word immediates are stored low byte first, so 34 12 prints as 1234. A branch target is the
// offset after the instruction plus the signed displacement, kept to 16 bits: 74 05 at 0100 gives
// 0102 + 05 = 0107, 7C 80 gives 0102 - 80 = 0082, and E8 00 10 at F000 gives F003 + 1000 = 10003,
// printed as 0003.
const LineCase immediate_and_branch_cases[] = {
    {{0x74, 0x05},       ">1586:0100 7405      JZ 0107\n", 2},
    {{0x7C, 0x80},       ">1586:0100 7C80      JL 0082\n", 2},
    {{0xEB, 0x00},       ">1586:0100 EB        JMP ?\n", 1},
    {{0x75, 0xF0},       ">1586:0010 75F0      JNZ 0002\n", 2, 0x0010},
    // A backward branch below offset 0 wraps within the segment.
    {{0x74, 0xF0},       ">1586:0005 74F0      JZ FFF7\n", 2, 0x0005},
    {{0xE8, 0xFD, 0xFF}, ">1586:0103 E8FDFF    CALL 0103\n", 3, 0x0103},
    {{0xE8, 0xF0, 0xFF}, ">1586:0100 E8F0FF    CALL 00F3\n", 3},
    {{0xE8, 0x00, 0x10}, ">1586:F000 E80010    CALL 0003\n", 3, 0xF000},
    {{0xB8, 0x34, 0x12}, ">1586:0100 B83412    MOV AX,1234\n", 3},
    {{0x05, 0xFF, 0x00}, ">1586:0100 05FF00    ADD AX,00FF\n", 3},
    {{0x68, 0x00, 0x80}, ">1586:0100 680080    PUSH 8000\n", 3},
    {{0xC2, 0x04, 0x00}, ">1586:0100 C20400    RET 0004\n", 3},
    {{0xA9, 0x00, 0x80}, ">1586:0100 A90080    TEST AX,8000\n", 3},
    {{0xCD, 0x21},       ">1586:0100 CD21      INT 21\n", 2},
    {{0xB4, 0x4C},       ">1586:0100 B44C      MOV AH,4C\n", 2},
    {{0x6A, 0xFF},       ">1586:0100 6AFF      PUSH FF\n", 2},
    {{0xE6, 0x60},       ">1586:0100 E660      OUT 60,AL\n", 2},
    // Counted by its placeholder although the interpreter does not execute it.
    {{0xE5, 0x40},       ">1586:0100 E540      IN AX,40\n", 2},
};

const LineCase modrm_cases[] = {
    {{0x00, 0x40, 0x12},       ">1586:0100 004012    ADD [BX+SI+12],AL\n", 3},
    {{0x8B, 0x06, 0x34, 0x12}, ">1586:0100 8B063412  MOV AX,1234\n", 4},
    {{0x8E, 0xC0},             ">1586:0100 8EC0      MOV ES,AX\n", 2},
    {{0x8C, 0xD8},             ">1586:0100 8CD8      MOV AX,DS\n", 2},
    {{0x8C, 0xF8},             ">1586:0100 8CF8      MOV AX,??\n", 2},
    {{0x8B, 0x46, 0xFE},       ">1586:0100 8B46FE    MOV AX,[BP+FE]\n", 3},
    {{0x89, 0x87, 0x34, 0x12}, ">1586:0100 89873412  MOV [BX+1234],AX\n", 4},
    {{0x88, 0x07},             ">1586:0100 8807      MOV [BX],AL\n", 2},
    {{0x02, 0xC3},             ">1586:0100 02C3      ADD AL,BL\n", 2},
    {{0x31, 0xC0},             ">1586:0100 31C0      XOR AX,AX\n", 2},
    {{0x29, 0xD9},             ">1586:0100 29D9      SUB CX,BX\n", 2},
    {{0x86, 0xE0},             ">1586:0100 86E0      XCHG AH,AL\n", 2},
    {{0x85, 0x3A},             ">1586:0100 853A      TEST DI,[BP+SI]\n", 2},
    {{0x38, 0x61, 0x80},       ">1586:0100 386180    CMP [BX+DI+80],AH\n", 3},
    {{0x8E, 0x1E, 0x34, 0x12}, ">1586:0100 8E1E3412  MOV DS,1234\n", 4},
    {{0x8C, 0x47, 0x02},       ">1586:0100 8C4702    MOV [BX+02],ES\n", 3},
    {{0x8E, 0xE8},             ">1586:0100 8EE8      MOV ??,AX\n", 2},
    {{0x13, 0xAC, 0x00, 0x80}, ">1586:0100 13AC0080  ADC BP,[SI+8000]\n", 4},
};

// In a group opcode the reg field picks the operation and rm the operand: 83 EC has EC = 11 101
// 100, so operation 5 (SUB) on register 4 (SP). The byte immediate of 83 is sign-extended by the
// processor and prints with its sign, FE as -02 and 80 as -80, while the immediates of 80 and 81
// print unsigned. In F6 and F7 the operation also decides the length: TEST reads an immediate, but
// NEG, NOT and DIV do not.
const LineCase group_register_cases[] = {
    {{0x80, 0xC3, 0x05},       ">1586:0100 80C305    ADD BL,05\n", 3},
    {{0x80, 0xFC, 0x0D},       ">1586:0100 80FC0D    CMP AH,0D\n", 3},
    {{0x81, 0xC3, 0x34, 0x12}, ">1586:0100 81C33412  ADD BX,1234\n", 4},
    {{0x83, 0xEC, 0x02},       ">1586:0100 83EC02    SUB SP,+02\n", 3},
    {{0x83, 0xC4, 0xFE},       ">1586:0100 83C4FE    ADD SP,-02\n", 3},
    {{0x83, 0xC4, 0x02},       ">1586:0100 83C402    ADD SP,+02\n", 3},
    {{0x83, 0xC4, 0x80},       ">1586:0100 83C480    ADD SP,-80\n", 3},
    {{0x83, 0xC4, 0x7F},       ">1586:0100 83C47F    ADD SP,+7F\n", 3},
    {{0xD1, 0xE0},             ">1586:0100 D1E0      SHL AX,1\n", 2},
    {{0xD0, 0xFB},             ">1586:0100 D0FB      SAR BL,1\n", 2},
    {{0xD2, 0xE8},             ">1586:0100 D2E8      SHR AL,CL\n", 2},
    {{0xD3, 0xD2},             ">1586:0100 D3D2      RCL DX,CL\n", 2},
    {{0xC1, 0xC0, 0x04},       ">1586:0100 C1C004    ROL AX,04\n", 3},
    {{0xC0, 0xCC, 0x03},       ">1586:0100 C0CC03    ROR AH,03\n", 3},
    {{0xF6, 0xC0, 0x80},       ">1586:0100 F6C080    TEST AL,80\n", 3},
    {{0xF7, 0xC0, 0x00, 0x80}, ">1586:0100 F7C00080  TEST AX,8000\n", 4},
    {{0xF7, 0xDA},             ">1586:0100 F7DA      NEG DX\n", 2},
    {{0xF6, 0xD4},             ">1586:0100 F6D4      NOT AH\n", 2},
    {{0xF7, 0xF3},             ">1586:0100 F7F3      DIV BX\n", 2},
    {{0xFE, 0xC3},             ">1586:0100 FEC3      INC BL\n", 2},
    {{0xFE, 0xCC},             ">1586:0100 FECC      DEC AH\n", 2},
    {{0xFF, 0xF6},             ">1586:0100 FFF6      PUSH SI\n", 2},
    {{0xFF, 0xD3},             ">1586:0100 FFD3      CALL BX\n", 2},
    {{0xFF, 0xE0},             ">1586:0100 FFE0      JMP AX\n", 2},
    // "??" entries print only "??" and read no immediate.
    {{0xD0, 0xF0},             ">1586:0100 D0F0      ??\n", 2},
    {{0xC1, 0xF0, 0x04},       ">1586:0100 C1F0      ??\n", 2},
    {{0xF6, 0xC8, 0x80},       ">1586:0100 F6C8      ??\n", 2},
    {{0xFE, 0xD0},             ">1586:0100 FED0      ??\n", 2},
    {{0xFF, 0xD8},             ">1586:0100 FFD8      ??\n", 2},
};

// Memory forms of the group opcodes show the memory operand and count its displacement,
// then the immediate; the bytes column widens when they do not fit in it.
const LineCase group_memory_cases[] = {
    {{0x80, 0x07, 0x05},                   ">1586:0100 800705    ADD [BX],05\n", 3},
    {{0x80, 0x47, 0xFE, 0x05},             ">1586:0100 8047FE05  ADD [BX+FE],05\n", 4},
    {{0x81, 0x87, 0x34, 0x12, 0x78, 0x56}, ">1586:0100 818734127856 ADD [BX+1234],5678\n", 6},
    {{0x81, 0x3E, 0x34, 0x12, 0x00, 0x80}, ">1586:0100 813E34120080 CMP 1234,8000\n", 6},
    {{0x83, 0x06, 0x34, 0x12, 0xFE},       ">1586:0100 83063412FE ADD 1234,-02\n", 5},
    {{0x83, 0x6E, 0x04, 0x02},             ">1586:0100 836E0402  SUB [BP+04],+02\n", 4},
    {{0xC0, 0x06, 0x34, 0x12, 0x05},       ">1586:0100 C006341205 ROL 1234,05\n", 5},
    {{0xC1, 0x67, 0x10, 0x04},             ">1586:0100 C1671004  SHL [BX+10],04\n", 4},
    {{0xD1, 0x27},                         ">1586:0100 D127      SHL [BX],1\n", 2},
    {{0xD1, 0x66, 0x02},                   ">1586:0100 D16602    SHL [BP+02],1\n", 3},
    {{0xD3, 0x2F},                         ">1586:0100 D32F      SHR [BX],CL\n", 2},
    {{0xD2, 0x47, 0x05},                   ">1586:0100 D24705    ROL [BX+05],CL\n", 3},
    {{0xD3, 0xBC, 0x00, 0x01},             ">1586:0100 D3BC0001  SAR [SI+0100],CL\n", 4},
    {{0xF6, 0x07, 0x80},                   ">1586:0100 F60780    TEST [BX],80\n", 3},
    {{0xF7, 0x87, 0x34, 0x12, 0x00, 0x80}, ">1586:0100 F78734120080 TEST [BX+1234],8000\n", 6},
    {{0xF7, 0x1F},                         ">1586:0100 F71F      NEG [BX]\n", 2},
    {{0xF6, 0x36, 0x34, 0x12},             ">1586:0100 F6363412  DIV 1234\n", 4},
    {{0xFE, 0x07},                         ">1586:0100 FE07      INC [BX]\n", 2},
    {{0xFE, 0x4A, 0x01},                   ">1586:0100 FE4A01    DEC [BP+SI+01]\n", 3},
    {{0xFF, 0x76, 0xFE},                   ">1586:0100 FF76FE    PUSH [BP+FE]\n", 3},
    {{0xFF, 0x16, 0x34, 0x12},             ">1586:0100 FF163412  CALL 1234\n", 4},
    {{0xFF, 0x67, 0x02},                   ">1586:0100 FF6702    JMP [BX+02]\n", 3},
    // "??" entries count the displacement but read no immediate.
    {{0xFF, 0x1E, 0x34, 0x12},             ">1586:0100 FF1E3412  ??\n", 4},
    {{0xFE, 0x57, 0x05},                   ">1586:0100 FE5705    ??\n", 3},
    {{0xF6, 0x0F, 0x80},                   ">1586:0100 F60F      ??\n", 2},
    {{0xC0, 0x36, 0x34, 0x12, 0x05},       ">1586:0100 C0363412  ??\n", 4},
    // D0 stays as the interpreter executes it: rm names a register, no displacement.
    {{0xD0, 0x07},                         ">1586:0100 D007      ROL BH,1\n", 2},
    {{0xD0, 0x26, 0x34, 0x12},             ">1586:0100 D026      SHL DH,1\n", 2},
    {{0xD0, 0xB7, 0x34, 0x12},             ">1586:0100 D0B7      ??\n", 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Plain, ListingLine, testing::ValuesIn(plain_cases));
// The first argument becomes the prefix of the test name and the row's index its suffix, so
// inserting a row in the middle of a table renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(ImmediateAndBranch, ListingLine, testing::ValuesIn(immediate_and_branch_cases));
INSTANTIATE_TEST_SUITE_P(Modrm, ListingLine, testing::ValuesIn(modrm_cases));
INSTANTIATE_TEST_SUITE_P(GroupRegister, ListingLine, testing::ValuesIn(group_register_cases));
// A table's rows run only through an instantiation that names it, so a new table needs a line of
// its own here.
INSTANTIATE_TEST_SUITE_P(GroupMemory, ListingLine, testing::ValuesIn(group_memory_cases));

// The parameterised test passes true throughout, so this is where the blank marker is checked. The
// segment differs from LOAD_SEGMENT as well, which shows that the printed address follows the
// argument.
TEST(ListingLine, OtherLinesAreMarkedWithABlank)
{
    // The target is 0010 + 2 + 05 = 0017.
    place_code(0x2000, 0x0010, {0x74, 0x05});
    EXPECT_EQ(listing_line(0x2000, decode_instruction(0x2000, 0x0010), false), " 2000:0010 7405      JZ 0017\n");
}

TEST(ListingLine, AnInstructionAcrossTheSegmentEndTakesItsBytesFromOffsetZero)
{
    // The opcode lies at FFFF and its immediate at 0000 and 0001 of the same segment. The EE
    // written below sits where a decoder that let the offset run on to 10000 would fetch the low
    // immediate byte, and would then show up in the text in place of 34.
    place_code(LOAD_SEGMENT, 0xFFFF, {0xB8, 0x34, 0x12});
    // The next 64 KB of linear memory must not be read.
    guest_memory[linear_address(LOAD_SEGMENT, 0x10000)] = 0xEE;
    const DecodedInstruction instruction = decode_instruction(LOAD_SEGMENT, 0xFFFF);
    EXPECT_EQ(listing_line(LOAD_SEGMENT, instruction, true), ">1586:FFFF B83412    MOV AX,1234\n");
    // FFFF + 3 = 10002, which is kept to 16 bits as 0002.
    EXPECT_EQ(instruction.next_offset(), 0x0002);
}

// Here the linear address wraps, not the offset: FFFF:0010 is FFFF0 + 10 = 100000, one past the
// last byte of the megabyte, and so becomes 0.
TEST(ListingLine, AddressesWrapAtOneMegabyte)
{
    place_code(0xFFFF, 0x0010, {0xCD, 0x10});
    // Pins the place where the bytes landed. Without this, a writer and a decoder that shared the
    // same unwrapped address would still agree with each other.
    EXPECT_EQ(guest_memory[0], 0xCD);
    // The printed address stays FFFF:0010, because only the memory access wraps and the segment
    // and offset are shown as given.
    EXPECT_EQ(listing_line(0xFFFF, decode_instruction(0xFFFF, 0x0010), true), ">FFFF:0010 CD10      INT 10\n");
}

}  // namespace
