// The end report's lines for DOS on the PC of -x: the last of what the guest printed on
// its screen through DOS (the host's console sees nothing of it during the run), then
// the DOS functions that the guest asked for and that are not provided (each returned
// CF set and AX = 1).
#pragma once

#include <cstdio>

// "Texte affiche par le programme :" and the text, when there was any; one line per
// function, in the order of AH; nothing when there were none.
void report_refused_dos_calls(std::FILE* out);
