// The ten-line listing from CS:IP: markers, consecutive offsets, the wrap at the end of
// the segment, the first length, and no change to the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debugger/disasm/listing.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/debug_points.h"
#include "tests/debugger/guest_code.h"

namespace {

// Exercises the listing as a whole: code is placed in guest memory, listing_at renders it from a
// segment and offset, and the text and first length are compared. Tests that place fewer than ten
// instructions cut the text to its leading lines, so that leftover memory further on cannot affect
// them. list_instructions is held to the same text, starting from CS:IP. The cpu, guest memory and
// breakpoints are globals, so each test sets up the state it depends on.
std::string first_lines(const std::string& text, int count)
{
    // Stands just past the last newline counted, so the cut keeps that newline.
    std::size_t end = 0;
    for (int i = 0; i < count && end != std::string::npos; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

TEST(Listing, TenLinesFromTheOffsetTheFirstMarked)
{
    // Each line starts where the previous length ends. BOUND counts one byte, so only its opcode
    // is placed and 8B at 0106 starts the next line; a ModRM byte after 62 would be listed as an
    // instruction itself.
    place_code(LOAD_SEGMENT, 0x0100,
               {0xB8, 0x13, 0x00,  // MOV AX,0013
                0xCD, 0x10,        // INT 10
                0x62,              // BOUND ? counts one byte
                0x8B, 0x46, 0xFE,  // MOV AX,[BP+FE]
                0x83, 0xC4, 0xFE,  // ADD SP,-02
                0x74, 0xF0,        // JZ back
                0xAB,              // STOSW
                0x89, 0x87, 0x34, 0x12,  // MOV [BX+1234],AX
                0xE8, 0xF0, 0xFF,  // CALL back
                0xC3});            // RET
    const Listing listing = listing_at(LOAD_SEGMENT, 0x0100);
    // Exactly ten instructions are placed, so the full text can be compared.
    EXPECT_EQ(listing.text,
              ">1586:0100 B81300    MOV AX,0013\n"
              " 1586:0103 CD10      INT 10\n"
              " 1586:0105 62        BOUND ?\n"
              " 1586:0106 8B46FE    MOV AX,[BP+FE]\n"
              " 1586:0109 83C4FE    ADD SP,-02\n"
              " 1586:010C 74F0      JZ 00FE\n"
              " 1586:010E AB        STOSW\n"
              " 1586:010F 89873412  MOV [BX+1234],AX\n"
              " 1586:0113 E8F0FF    CALL 0106\n"
              " 1586:0116 C3        RET\n");
    EXPECT_EQ(listing.first_length, 3);
}

TEST(Listing, ContinuesAtOffsetZeroOfTheSameSegment)
{
    // B0 falls on FFFF and its immediate 05 on 0000, so the third line starts at 0001. Reading on
    // linearly would instead show the CC stored below as the immediate.
    place_code(0x2000, 0xFFFE, {0x90, 0xB0, 0x05, 0x40, 0x41});
    // The bytes past 2000:FFFF in linear memory belong to another segment's offsets.
    guest_memory[linear_address(0x2000, 0x10000)] = 0xCC;
    const Listing listing = listing_at(0x2000, 0xFFFE);
    EXPECT_EQ(first_lines(listing.text, 4),
              ">2000:FFFE 90        NOP\n"
              " 2000:FFFF B005      MOV AL,05\n"
              " 2000:0001 40        INC AX\n"
              " 2000:0002 41        INC CX\n");
    EXPECT_EQ(listing.first_length, 1);
}

TEST(Listing, FirstLengthIsWhatNextSkips)
{
    // Six bytes: opcode, ModRM, a word displacement and a word immediate.
    place_code(LOAD_SEGMENT, 0x0105, {0x81, 0x87, 0x34, 0x12, 0x78, 0x56});
    EXPECT_EQ(listing_at(LOAD_SEGMENT, 0x0105).first_length, 6);
    place_code(LOAD_SEGMENT, 0x0105, {0xE2, 0xFE});
    EXPECT_EQ(listing_at(LOAD_SEGMENT, 0x0105).first_length, 1);
}

TEST(Listing, ListInstructionsPrintsFromCsIpAndLeavesTheMachineAlone)
{
    // Distinct words and alternating flags let the comparison below notice a register that was
    // overwritten or swapped.
    cpu = CpuState{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0xFFFE,
                   0x3000, 0x4000, 0x5000, 0x6000, 0x0200,
                   1, 0, 1, 0, 1, 0, 1, 0, 1};
    place_code(0x3000, 0x0200, {0xF7, 0xC0, 0x00, 0x80, 0xFF, 0x16, 0x34, 0x12});
    const CpuState before = cpu;
    // Covers the 16 bytes from CS:IP, not the whole of guest memory.
    std::uint8_t memory_before[16];
    std::memcpy(memory_before, &guest_memory[linear_address(0x3000, 0x0200)], sizeof memory_before);

    // The capture encloses only the call, so nothing else mixes with the listing.
    testing::internal::CaptureStdout();
    const std::uint8_t length = list_instructions();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(std::memcmp(&cpu, &before, sizeof cpu), 0);
    EXPECT_EQ(std::memcmp(memory_before, &guest_memory[linear_address(0x3000, 0x0200)], sizeof memory_before), 0);
    // The length returned is that of the first instruction alone, F7 C0 and its word immediate.
    EXPECT_EQ(length, 4);
    EXPECT_EQ(printed, listing_at(0x3000, 0x0200).text);
    EXPECT_EQ(first_lines(printed, 2),
              ">3000:0200 F7C00080  TEST AX,8000\n"
              " 3000:0204 FF163412  CALL 1234\n");
}

// A breakpoint marks its line "*" whichever segment named it; the current line keeps
// ">", and a breakpoint inside an instruction marks nothing.
TEST(Listing, BreakpointLinesAreMarkedWithAStar)
{
    place_code(LOAD_SEGMENT, 0x0100, {0x90, 0xB0, 0x05, 0x40, 0x41});
    // Starts from an empty set, so the stars come only from the four addresses below.
    clear_breakpoints();
    toggle_breakpoint(linear_address(LOAD_SEGMENT, 0x0100));
    toggle_breakpoint(linear_address(LOAD_SEGMENT, 0x0102));  // the immediate of MOV AL,05
    // 15000 + 0963 = 15963 = 15860 + 0103: the same linear address by another segment.
    toggle_breakpoint(linear_address(0x1500, 0x0963));        // 1586:0103
    toggle_breakpoint(linear_address(LOAD_SEGMENT, 0x0104));
    // Taken before the breakpoints are cleared, since the marks depend on those set at the time of
    // the call.
    const std::string text = listing_at(LOAD_SEGMENT, 0x0100).text;
    clear_breakpoints();
    // The fifth line lies past the placed code and expects two zero bytes at 0105.
    EXPECT_EQ(first_lines(text, 5),
              ">1586:0100 90        NOP\n"
              " 1586:0101 B005      MOV AL,05\n"
              "*1586:0103 40        INC AX\n"
              "*1586:0104 41        INC CX\n"
              " 1586:0105 0000      ADD [BX+SI],AL\n");
    EXPECT_EQ(listing_at(LOAD_SEGMENT, 0x0100).text.find('*'), std::string::npos)
        << "cleared breakpoints leave the listing as it always was";
}

}  // namespace
