// The listing's text for the real-mode Pentium instruction set, in the same style as the
// subset's: Intel mnemonics, upper-case hex with fixed widths, "ADD SP,-02" for
// sign-extended bytes, "[BP+FE]" with an 8-bit displacement as stored.
#pragma once

#include <cstdint>
#include <string>

#include "cpu/x86/decoder.h"

// The instruction at segment:offset in guest memory, read without side effects; further
// bytes wrap within the segment, as the listing's do.
x86::X86Instruction decode_x86_at(std::uint16_t segment, std::uint16_t offset);

// "MOV EAX,[FS:BX+SI+12]", "REP STOSW", "MOV WORD [BX+02],0005", "FLD DWORD [BX]"; an
// invalid encoding is "??".
std::string x86_instruction_text(const x86::X86Instruction& instruction);

// The name "debug.txt" gives a counted opcode: its row in Intel's notation, "ADD Eb,Gb",
// "INC eAX", "GRP1 Ev,Ibs".
std::string x86_statistics_name(std::uint8_t counted_opcode);

// "BIOS INT 10" or "DOS INT 21" (20h-2Fh): the service that a ROM stub's 0F FF nn runs.
std::string service_name(unsigned service);
