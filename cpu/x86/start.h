// How a guest starts with -x: the first megabyte as DOS hands it to a .COM program, and
// the registers DOS gives it.
#pragma once

#include <cstdint>
#include <string>

// Where DOS, with little else resident, puts the program segment prefix; the program
// loads at PSP:0100.
constexpr std::uint16_t PC_PSP_SEGMENT = 0x0190;

// A .COM program fills its segment below the PSP's 256 bytes and the stack's word.
constexpr std::int32_t LARGEST_PC_PROGRAM_SIZE = 0xFF00;

// The vector table, the ROM area, the BIOS data area and the PSP around the loaded
// program, and the PC's devices and services made ready. guest_path: the guest's file
// as it was opened, whose folder DOS's file functions work in (empty: none);
// sound_blaster: the environment announces one (BLASTER=A220 I7 D1 T3).
void prepare_pc_machine(const std::string& guest_path = {}, bool sound_blaster = false);

// AX = BX = 0, CX = 0x00FF, DX = CS, SI = 0x0100, DI = SP = 0xFFFE with a zero word on
// the stack (a RET goes to PSP:0000, INT 20h), BP = 0x091C, IF = 1, segments = the PSP;
// the x87 as FNINIT leaves it, the CPU not halted; DOS's files closed and its console
// as at a start.
void reset_pc_registers();
