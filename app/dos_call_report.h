// The end report's lines for the DOS functions that the guest asked for and that the PC
// of -x does not provide (each returned CF set and AX = 1).
#pragma once

#include <cstdio>

// One line per function, in the order of AH; nothing when there were none.
void report_refused_dos_calls(std::FILE* out);
