// The text of a decoded instruction in Intel mnemonics, numbers in upper-case hex:
// "JZ 0107", "ADD [BX+SI+12],AL", "MOV AX,1234" (a direct address prints bare).
#pragma once

#include <string>

#include "debugger/disasm/decoder.h"

// value as exactly digits upper-case hexadecimal digits.
std::string hex_digits(unsigned value, int digits);

std::string instruction_text(const DecodedInstruction& instruction);
