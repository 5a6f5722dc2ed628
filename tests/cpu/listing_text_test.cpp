// The PC's listing: the text of each form in the listing's style, the
// lines and their columns, the length "n" skips, and the names in "debug.txt".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/disasm/listing.h"
#include "debugger/disasm/x86_text.h"
#include "cpu/engine/run_stats.h"
#include "app/statistics_file.h"
#include "cpu/engine/machine_kind.h"
#include "tests/debugger/guest_code.h"

namespace {

// Every test here lists for the PC and leaves the subset selected after it.
class PcMachine : public testing::Test {
protected:
    // The listing and the statistics read the global machine_kind, so it must be set before a test
    // body asks for any text. TearDown puts the subset back because the SubsetMachine tests run in
    // the same process without a fixture and rely on finding it selected.
    void SetUp() override { machine_kind = MachineKind::pc; }
    void TearDown() override { machine_kind = MachineKind::subset; }
};

// One row of the text table: bytes are placed at LOAD_SEGMENT:offset, decoded there, and must
// print as text and take up exactly their own length.
struct TextCase {
    std::vector<std::uint8_t> bytes;
    const char* text;
    // The offset matters to relative branches, whose printed target is offset + length +
    // displacement. E9 20 00 at 0100 gives 0103 + 0020 = 0123; 74 F0 at 0005 gives 0007 - 0010,
    // which wraps in 16 bits to FFF7.
    std::uint16_t offset = 0x0100;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failing row would be shown as a dump of the struct's raw bytes instead of
// its expected text.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.text; }

// Derives from TestWithParam and not from PcMachine, so machine_kind stays as it was: the test
// calls the x86 decoder and text printer directly, without going through listing_at.
class InstructionText : public testing::TestWithParam<TextCase> {};

// Runs once per row of text_cases, each row as a test of its own, so one wrong text does not hide
// the rows after it.
TEST_P(InstructionText, PrintsInTheListingsStyle)
{
    const TextCase& c = GetParam();
    place_code(LOAD_SEGMENT, c.offset, c.bytes);
    const x86::X86Instruction instruction = decode_x86_at(LOAD_SEGMENT, c.offset);
    EXPECT_EQ(x86_instruction_text(instruction), c.text);
    EXPECT_EQ(instruction.length, c.bytes.size()) << c.text;
}

// clang-format off
const TextCase text_cases[] = {
    // Registers, immediates and memory operands as the subset's listing prints them.
    {{0x8B, 0x46, 0xFE},             "MOV AX,[BP+FE]"},
    {{0x00, 0x40, 0x12},             "ADD [BX+SI+12],AL"},
    {{0x89, 0x87, 0x34, 0x12},       "MOV [BX+1234],AX"},
    {{0x83, 0xC4, 0xFE},             "ADD SP,-02"},
    {{0x83, 0xC4, 0x02},             "ADD SP,+02"},
    {{0xB8, 0x34, 0x12},             "MOV AX,1234"},
    {{0xB4, 0x4C},                   "MOV AH,4C"},
    {{0xCD, 0x21},                   "INT 21"},
    {{0xE6, 0x60},                   "OUT 60,AL"},
    {{0xEC},                         "IN AL,DX"},
    {{0x8E, 0xC0},                   "MOV ES,AX"},
    {{0xD1, 0xE0},                   "SHL AX,1"},
    {{0xD2, 0xE8},                   "SHR AL,CL"},
    {{0xC1, 0xC0, 0x04},             "ROL AX,04"},
    {{0xF6, 0xC4, 0x80},             "TEST AH,80"},
    {{0xFF, 0xD3},                   "CALL BX"},
    {{0xC3},                         "RET"},
    {{0xC2, 0x04, 0x00},             "RET 0004"},
    // A memory operand no register sizes says its size; a direct address is bracketed.
    {{0xC7, 0x47, 0x02, 0x05, 0x00}, "MOV WORD [BX+02],0005"},
    {{0x80, 0x3E, 0x34, 0x12, 0x00}, "CMP BYTE [1234],00"},
    {{0xD1, 0x27},                   "SHL WORD [BX],1"},
    {{0xFF, 0x76, 0xFE},             "PUSH WORD [BP+FE]"},
    {{0xFE, 0x07},                   "INC BYTE [BX]"},
    {{0xA1, 0x34, 0x12},             "MOV AX,[1234]"},
    {{0x2E, 0xA0, 0x34, 0x12},       "MOV AL,[CS:1234]"},
    {{0x8C, 0x1F},                   "MOV [BX],DS"},
    {{0x8D, 0x46, 0x02},             "LEA AX,[BP+02]"},
    // The prefixes show as the instruction's own.
    {{0x64, 0x66, 0x8B, 0x40, 0x12}, "MOV EAX,[FS:BX+SI+12]"},
    {{0x66, 0x83, 0xC4, 0xFE},       "ADD ESP,-02"},
    {{0x66, 0xC7, 0x06, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}, "MOV DWORD [1234],12345678"},
    {{0xF3, 0xAB},                   "REP STOSW"},
    {{0xF3, 0x66, 0xA5},             "REP MOVSD"},
    {{0xF3, 0xA6},                   "REPE CMPSB"},
    {{0xF2, 0xAE},                   "REPNE SCASB"},
    {{0x26, 0xA4},                   "ES MOVSB"},
    {{0x2E, 0xD7},                   "CS XLAT"},
    {{0xF0, 0x01, 0x07},             "LOCK ADD [BX],AX"},
    {{0xF0, 0x0F, 0xC7, 0x0F},       "LOCK CMPXCHG8B QWORD [BX]"},
    {{0x66, 0x98},                   "CWDE"},
    {{0x66, 0x99},                   "CDQ"},
    {{0x66, 0x60},                   "PUSHAD"},
    {{0x66, 0xCF},                   "IRETD"},
    {{0x66, 0xED},                   "IN EAX,DX"},
    {{0x66, 0x40},                   "INC EAX"},
    {{0x66, 0x97},                   "XCHG EDI,EAX"},
    // 32-bit addresses.
    {{0x67, 0x8B, 0x04, 0x8D, 0x78, 0x56, 0x34, 0x12}, "MOV AX,[ECX*4+12345678]"},
    {{0x67, 0x66, 0x8B, 0x44, 0x24, 0x08}, "MOV EAX,[ESP+08]"},
    {{0x67, 0x8B, 0x14, 0x7E},       "MOV DX,[ESI+EDI*2]"},
    {{0x67, 0x8B, 0x05, 0x78, 0x56, 0x34, 0x12}, "MOV AX,[12345678]"},
    {{0x67, 0x8B, 0x80, 0x00, 0x01, 0x00, 0x00}, "MOV AX,[EAX+00000100]"},
    // Branches show their target.
    {{0xE9, 0x20, 0x00},             "JMP 0123"},
    {{0xE2, 0xFE},                   "LOOP 0110", 0x0110},
    {{0x67, 0xE2, 0xFD},             "LOOP 0110,ECX", 0x0110},
    {{0xE3, 0x00},                   "JCXZ 0102"},
    {{0x67, 0xE3, 0x00},             "JECXZ 0103"},
    {{0x0F, 0x84, 0x00, 0x01},       "JZ 0204"},
    {{0x74, 0xF0},                   "JZ FFF7", 0x0005},
    {{0x66, 0xE9, 0x00, 0x00, 0x01, 0x00}, "JMP 00010106"},
    {{0xEA, 0x00, 0x01, 0x00, 0xF0}, "JMP F000:0100"},
    {{0x9A, 0x34, 0x12, 0x00, 0x20}, "CALL 2000:1234"},
    {{0xFF, 0x1E, 0x34, 0x12},       "CALL FAR [1234]"},
    {{0xFF, 0x6F, 0x04},             "JMP FAR [BX+04]"},
    // The 186, 386, 486 and Pentium additions.
    {{0x6A, 0xFF},                   "PUSH -01"},
    {{0x68, 0x00, 0x80},             "PUSH 8000"},
    {{0x6B, 0xC0, 0xFF},             "IMUL AX,AX,-01"},
    {{0x69, 0xD8, 0x34, 0x12},       "IMUL BX,AX,1234"},
    {{0x0F, 0xAF, 0x07},             "IMUL AX,[BX]"},
    {{0xC8, 0x10, 0x00, 0x01},       "ENTER 0010,01"},
    {{0x62, 0x07},                   "BOUND AX,[BX]"},
    {{0x66, 0x0F, 0xB6, 0x07},       "MOVZX EAX,BYTE [BX]"},
    {{0x0F, 0xBF, 0xC3},             "MOVSX AX,BX"},
    {{0x0F, 0xA4, 0xC2, 0x04},       "SHLD DX,AX,04"},
    {{0x0F, 0xAD, 0xC2},             "SHRD DX,AX,CL"},
    {{0x0F, 0xA3, 0xC8},             "BT AX,CX"},
    {{0x0F, 0xBA, 0x2F, 0x03},       "BTS WORD [BX],03"},
    {{0x0F, 0xBC, 0xC1},             "BSF AX,CX"},
    {{0x0F, 0x94, 0xC0},             "SETZ AL"},
    {{0x0F, 0x9F, 0x07},             "SETNLE BYTE [BX]"},
    {{0x0F, 0xA0},                   "PUSH FS"},
    {{0x0F, 0xA9},                   "POP GS"},
    {{0x8C, 0xE0},                   "MOV AX,FS"},
    {{0x0F, 0xB5, 0x07},             "LGS AX,[BX]"},
    {{0x66, 0x0F, 0xC8},             "BSWAP EAX"},
    {{0x0F, 0xC1, 0xC8},             "XADD AX,CX"},
    {{0x0F, 0xB0, 0x0F},             "CMPXCHG [BX],CL"},
    {{0x0F, 0xA2},                   "CPUID"},
    {{0x0F, 0x31},                   "RDTSC"},
    {{0xD6},                         "SALC"},
    {{0xCC},                         "INT3"},
    {{0xF1},                         "INT1"},
    // x87.
    {{0xD9, 0xFE},                   "FSIN"},
    {{0xD9, 0x07},                   "FLD DWORD [BX]"},
    {{0xDD, 0x46, 0xF8},             "FLD QWORD [BP+F8]"},
    {{0xDB, 0x2F},                   "FLD TWORD [BX]"},
    {{0xDF, 0x2F},                   "FILD QWORD [BX]"},
    {{0xDE, 0x07},                   "FIADD WORD [BX]"},
    {{0xD9, 0x2F},                   "FLDCW WORD [BX]"},
    {{0xD9, 0x37},                   "FNSTENV [BX]"},
    {{0x26, 0xDD, 0x3F},             "FNSTSW WORD [ES:BX]"},
    {{0xDF, 0xE0},                   "FNSTSW AX"},
    {{0xD8, 0xC1},                   "FADD ST0,ST1"},
    {{0xDC, 0xC1},                   "FADD ST1,ST0"},
    {{0xDC, 0xE9},                   "FSUB ST1,ST0"},
    {{0xDE, 0xF9},                   "FDIVP ST1,ST0"},
    {{0xD9, 0xC9},                   "FXCH ST1"},
    {{0xDE, 0xD9},                   "FCOMPP"},
    {{0xDB, 0xE3},                   "FNINIT"},
    {{0xD9, 0xD8},                   "FSTP1 ST0"},
    {{0xDF, 0xC1},                   "FFREEP ST1"},
    // Encodings the CPU refuses.
    {{0xFE, 0x10},                   "??"},
    {{0xF0, 0x90},                   "??"},
    {{0x0F, 0x0B},                   "??"},
    {{0xD9, 0xE2},                   "??"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, InstructionText, testing::ValuesIn(text_cases));

// The expected text fixes a byte column of ten characters: 90 is followed by eight spaces and F3AB
// by six. Five bytes fill it with ten digits and still get one space, so the instruction's text
// moves right by one; thirteen bytes push it further without being cut.
TEST_F(PcMachine, ListingLinesKeepTheColumnsAndWidenForLongInstructions)
{
    // The offsets build on each other, so a changed length moves the lines below it. LOOP at 0107
    // ends at 0109, and F7 is -9, which leads back to 0100; the 13-byte MOV runs from 0109 to
    // 0115. The four NOPs fill the listing up to its ten lines, so that no line shows bytes this
    // test did not place.
    place_code(LOAD_SEGMENT, 0x0100,
               {0x64, 0x66, 0x8B, 0x40, 0x12,  // MOV EAX,[FS:BX+SI+12]
                0xF3, 0xAB,                    // REP STOSW
                0xE2, 0xF7,                    // LOOP back to 0100
                0x66, 0x67, 0xC7, 0x84, 0x88, 0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00,
                0xD9, 0xFE,                    // FSIN
                0x0F, 0x0B,                    // invalid
                0x90, 0x90, 0x90, 0x90});
    const Listing listing = listing_at(LOAD_SEGMENT, 0x0100);
    // The line at the requested address starts with '>' and the others with a space. The segment
    // is spelled out as 1586, so these strings depend on the value of LOAD_SEGMENT.
    EXPECT_EQ(listing.text,
              ">1586:0100 64668B4012 MOV EAX,[FS:BX+SI+12]\n"
              " 1586:0105 F3AB      REP STOSW\n"
              " 1586:0107 E2F7      LOOP 0100\n"
              " 1586:0109 6667C784887856341201000000 MOV DWORD [EAX+ECX*4+12345678],00000001\n"
              " 1586:0116 D9FE      FSIN\n"
              " 1586:0118 0F0B      ??\n"
              " 1586:011A 90        NOP\n"
              " 1586:011B 90        NOP\n"
              " 1586:011C 90        NOP\n"
              " 1586:011D 90        NOP\n");
    // The length belongs to the marked first line, here 64 66 8B 40 12, and not to the listing as
    // a whole.
    EXPECT_EQ(listing.first_length, 5);
}

TEST_F(PcMachine, TheSkippedLengthIsTheWholeInstructionWithItsPrefixes)
{
    // list_instructions takes no address, so CS:IP must point at the code before the call.
    cpu.CS = LOAD_SEGMENT;
    cpu.IP = 0x0200;
    // Four prefixes, the repeated 26 included, then opcode, ModRM and SIB, a 4-byte displacement
    // and a 4-byte immediate: 4 + 3 + 4 + 4 = 15, the longest instruction x86 allows.
    place_code(LOAD_SEGMENT, 0x0200, {0x66, 0x67, 0x26, 0x26, 0xC7, 0x84, 0x88, 1, 2, 3, 4, 5, 6, 7, 8});
    // The listing goes to standard output; it is captured and dropped, as the returned length is
    // what counts here.
    testing::internal::CaptureStdout();
    const std::uint8_t length = list_instructions();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(length, 15);

    // An invalid encoding is skipped with its ModRM and displacement.
    place_code(LOAD_SEGMENT, 0x0200, {0xFF, 0xBF, 0x34, 0x12});
    // FF with ModRM BF has reg 7, which names no instruction, but mod 2 still calls for a 16-bit
    // displacement: 1 + 1 + 2 = 4 bytes.
    EXPECT_EQ(listing_at(LOAD_SEGMENT, 0x0200).first_length, 4);
}

TEST_F(PcMachine, AnInstructionAcrossTheSegmentEndTakesItsBytesFromOffsetZero)
{
    // 66 B8 fill offsets FFFE and FFFF, and the immediate continues at 0000 to 0003 of the same
    // segment, so the next line must start at 0004.
    place_code(0x2000, 0xFFFE, {0x66, 0xB8, 0x78, 0x56, 0x34, 0x12});
    const std::string text = listing_at(0x2000, 0xFFFE).text;
    // Cuts out the first line with its newline; the lines below it show memory this test did not
    // fill.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), ">2000:FFFE 66B878563412 MOV EAX,12345678\n");
    // Eleven characters cover the marker, the address and the space after it, stopping before
    // bytes that are unknown here.
    EXPECT_EQ(text.substr(text.find('\n') + 1, 11), " 2000:0004 ");
}

TEST(SubsetMachine, ListsAsBefore)
{
    // Stops at once if an earlier test left the PC selected, since the text below would then fail
    // for a misleading reason.
    ASSERT_EQ(machine_kind, MachineKind::subset);
    // The same bytes would be a prefixed MOV on the PC. The subset takes 66 as no prefix and lists
    // that single byte as data, DB 66.
    place_code(LOAD_SEGMENT, 0x0100, {0x66, 0x8B, 0x46, 0xFE});
    const std::string text = listing_at(LOAD_SEGMENT, 0x0100).text;
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), ">1586:0100 66        DB 66\n");
}

// Returns what write_statistics writes, one string per line. The newline stays on each string
// because fgets keeps it, which is why the expected lines end in one.
std::vector<std::string> statistics_lines()
{
    // An unnamed temporary file keeps the test away from a real "debug.txt" and is removed when it
    // is closed.
    std::FILE* file = std::tmpfile();
    write_statistics(file);
    // Needed between writing and reading the same stream: it moves back to the start and flushes
    // what was written.
    std::rewind(file);
    std::vector<std::string> lines;
    char line[256];
    // A line of 256 characters or more would arrive in two pieces and upset the count of 256 lines
    // that the tests check.
    while (std::fgets(line, sizeof line, file) != nullptr)
        lines.emplace_back(line);
    std::fclose(file);
    return lines;
}

TEST_F(PcMachine, DebugTxtNamesEachCountedOpcodeByItsRow)
{
    opcode_counts[0x0F] = 7;
    const std::vector<std::string> lines = statistics_lines();
    // Cleared before the first assertion, because a failed ASSERT leaves the test at once and the
    // count would stay in the global array for later tests.
    opcode_counts[0x0F] = 0;
    // An ASSERT, since the checks below index the vector up to 0xE3. The index is the opcode,
    // which the line itself prints in decimal: 0x83 becomes 131.
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[0x00], "0 (ADD Eb,Gb) = 0\n");
    EXPECT_EQ(lines[0x0F], "15 (0F) = 7\n");
    EXPECT_EQ(lines[0x41], "65 (INC eCX) = 0\n");
    // One count serves both operand sizes of an opcode, so the name gives both forms.
    EXPECT_EQ(lines[0x60], "96 (PUSHA/PUSHAD) = 0\n");
    EXPECT_EQ(lines[0x83], "131 (GRP1 Ev,Ibs) = 0\n");
    EXPECT_EQ(lines[0xB4], "180 (MOV AH,Ib) = 0\n");
    EXPECT_EQ(lines[0xD9], "217 (ESC D9) = 0\n");
    EXPECT_EQ(lines[0xE3], "227 (JCXZ/JECXZ Jb) = 0\n");
}

// Has no fixture and so depends on PcMachine having restored the subset. Opcode 0x83 shows -1
// where the PC names its group.
TEST(SubsetMachine, DebugTxtKeepsTheTemplates)
{
    const std::vector<std::string> lines = statistics_lines();
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[0x00], "0 (ADD p) = 0\n");
    EXPECT_EQ(lines[0x83], "131 (-1) = 0\n");
}

}  // namespace
