// The 256-byte program segment prefix that DOS puts before a .COM program on the PC of
// -x. The program's code starts at psp:0100.
#pragma once

#include <cstdint>

// Writes the PSP at psp:0000: INT 20h (CD 20) at 0, the top of the program's memory at 2
// (DOS_MEMORY_END), the terminate, Ctrl-Break and critical-error vectors (INT 22h-24h)
// as the vector table holds them at 0x0A, the PSP as its own parent at 0x16, the file
// table (standard input, output, error, aux, printer) at 0x18, no environment (0) at
// 0x2C until dos_environment.h's block is written, INT 21h; RETF at 0x50, two blank
// FCBs at 0x5C and 0x6C, and an empty command tail at 0x80: length 0, then 0x0D.
void build_program_segment_prefix(std::uint8_t* memory, std::uint16_t psp);
