// "debug.txt": how often each opcode value was handed to the interpreter.
#pragma once

#include <cstdio>

// Creates "debug.txt" in the working folder, replacing an earlier one. When it cannot be
// created the program says so on standard error and runs on without statistics.
void open_statistics_file();

// The 256 lines "%d (%s) = %d\n": opcode value, its disassembly template as stored (with
// the PC, its opcode row's name), and its count.
void write_statistics(std::FILE* file);

// Writes the lines into the file opened at start-up, if any, and closes it.
void write_statistics_file();
