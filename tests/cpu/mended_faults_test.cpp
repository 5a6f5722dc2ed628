// Where this system is sounder than the letter of its description: addresses wrap at
// 1 MB, the segment moves use the low two bits of reg, and window writes before the
// first mode 0x13 entry stay in guest memory.
#include <gtest/gtest.h>

#include "tests/cpu/instruction_table.h"

namespace {

// Checks address wrapping, segment register selection and writes to the A000 window, one
// instruction at a time. The first two tests hand tables to run_rows, which resets the machine for
// each row and compares registers, flags and all guest memory, so a write that lands at an
// unwrapped or wrong address also fails. Offsets are summed without a cut to 16 bits: BX + SI +
// FFFF is 2FFFD, and with F0000 that wraps to 1FFFD. The window tests drive the machine by hand
// because they also look at display_buffer and vga_window, which the rows do not compare.
TEST(AddressWrap, EveryAccessWrapsAt1MB)
{
    run_rows({
        {"an instruction fetched at FFFF:0010 comes from linear 0", {},
         [](CpuState& s) { s.CS = 0xFFFF; s.IP = 0x0010; },
         [](CpuState& s) { s.AX = 0x0042; s.IP = 0x0012; }, {{0x00000, 0xB0}, {0x00001, 0x42}}, {}},
        {"a stack push at FFFF:0012 lands at linear 0", {0x50}, [](CpuState& s) { s.SS = 0xFFFF; s.SP = 0x0012; s.AX = 0xBEEF; },
         [](CpuState& s) { s.SP = 0x0010; s.IP += 1; }, {}, {{0x00000, 0xEF}, {0x00001, 0xBE}}},
        {"a pop at FFFF:0010 reads linear 0", {0x58}, [](CpuState& s) { s.SS = 0xFFFF; s.SP = 0x0010; },
         [](CpuState& s) { s.AX = 0xCAFE; s.SP = 0x0012; s.IP += 1; }, {{0x00000, 0xFE}, {0x00001, 0xCA}}, {}},
        {"an operand sum past 1 MB wraps", {0x8A, 0x80, 0xFF, 0xFF},
         [](CpuState& s) { s.DS = 0xF000; s.BX = 0xFFFF; s.SI = 0xFFFF; },
         [](CpuState& s) { s.AX = 0x0077; s.IP += 4; }, {{(0xF0000 + 0x2FFFD) & 0xFFFFF, 0x77}}, {}},
        {"a word at FFFFF has its high byte at linear 0", {0x89, 0x07},
         [](CpuState& s) { s.DS = 0xF000; s.BX = 0xFFFF; s.AX = 0x1234; },
         [](CpuState& s) { s.IP += 2; }, {}, {{0xFFFFF, 0x34}, {0x00000, 0x12}}},
        {"STOSW at FFFF:FFFF wraps", {0xAB}, [](CpuState& s) { s.ES = 0xFFFF; s.DI = 0xFFFF; s.AX = 0x5566; },
         [](CpuState& s) { s.DI = 0x0001; s.IP += 1; }, {}, {{0x0FFEF, 0x66}, {0x0FFF0, 0x55}}},
    });
}

// 8C and 8E with reg 4-7 use ES, CS, SS, DS as an 8086 does.
TEST(SegmentMoves, RegFourToSevenUseTheLowTwoBits)
{
    // The ModRM byte E0 is 11 100 000: reg 4, whose low two bits are 0, hence ES; E9, F2 and FB
    // give 1, 2 and 3 for CS, SS and DS. The row that loads CS still expects IP to advance by 2,
    // as the move replaces the segment alone.
    run_rows({
        {"8C E0 MOV AX,ES via reg 4", {0x8C, 0xE0}, [](CpuState& s) { s.ES = 0xA000; },
         [](CpuState& s) { s.AX = 0xA000; s.IP += 2; }},
        {"8C E9 MOV CX,CS via reg 5", {0x8C, 0xE9}, [](CpuState&) {},
         [](CpuState& s) { s.CX = LOAD_SEGMENT; s.IP += 2; }},
        {"8C F2 MOV DX,SS via reg 6", {0x8C, 0xF2}, [](CpuState& s) { s.SS = 0x3000; },
         [](CpuState& s) { s.DX = 0x3000; s.IP += 2; }},
        {"8C FB MOV BX,DS via reg 7", {0x8C, 0xFB}, [](CpuState& s) { s.DS = 0x4000; },
         [](CpuState& s) { s.BX = 0x4000; s.IP += 2; }},
        {"8E E0 MOV ES,AX via reg 4", {0x8E, 0xE0}, [](CpuState& s) { s.AX = 0xA000; },
         [](CpuState& s) { s.ES = 0xA000; s.IP += 2; }},
        {"8E E8 MOV CS,AX via reg 5", {0x8E, 0xE8}, [](CpuState& s) { s.AX = 0x2000; },
         [](CpuState& s) { s.CS = 0x2000; s.IP += 2; }},
        {"8E F0 MOV SS,AX via reg 6", {0x8E, 0xF0}, [](CpuState& s) { s.AX = 0x3000; },
         [](CpuState& s) { s.SS = 0x3000; s.IP += 2; }},
        {"8E F8 MOV DS,AX via reg 7", {0x8E, 0xF8}, [](CpuState& s) { s.AX = 0x4000; },
         [](CpuState& s) { s.DS = 0x4000; s.IP += 2; }},
    });
}

TEST(WindowBeforeGraphicsMode, WritesChangeGuestMemoryOnly)
{
    reset_machine();
    ASSERT_EQ(display_buffer, nullptr);
    // Both window bytes are set to a known zero, so the checks at the end cannot be decided by
    // what an earlier test drew.
    vga_window[0x0010] = 0;
    vga_window[0x0011] = 0;
    cpu.ES = 0xA000;
    cpu.DI = 0x0010;
    cpu.AX = 0x1234;
    place_bytes({0xAB});
    run_one_instruction();
    // A000:0010 is linear A0010, and the word is stored low byte first.
    EXPECT_EQ(guest_memory[0xA0010], 0x34);
    EXPECT_EQ(guest_memory[0xA0011], 0x12);
    EXPECT_EQ(vga_window[0x0010], 0);
    EXPECT_EQ(vga_window[0x0011], 0);
}

TEST(WindowBeforeGraphicsMode, WritesReachTheScreenAfterTheModeSet)
{
    reset_machine();
    cpu.AX = 0x0013;
    // Both instructions are placed together, and the second is fetched from where the first leaves
    // IP. AX serves twice: AH 0 with AL 13 sets the mode, and AL is then the byte stored, so it
    // must survive the interrupt.
    place_bytes({0xCD, 0x10, 0x88, 0x05});  // INT 10h; MOV [DI],AL
    cpu.DS = 0xA000;
    cpu.DI = 0x0100;
    run_one_instruction();
    // The mode set has to attach the window before the store runs; otherwise the next checks would
    // say nothing about writes after it.
    ASSERT_EQ(display_buffer, vga_window);
    run_one_instruction();
    // A000:0100 is offset 0100 in the window. The byte must appear there and in guest memory,
    // since a window write now goes to both.
    EXPECT_EQ(vga_window[0x0100], 0x13);
    EXPECT_EQ(guest_memory[0xA0100], 0x13);
}

}  // namespace
