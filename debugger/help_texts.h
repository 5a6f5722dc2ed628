// The two fixed texts: the usage text and the debugger help.
#pragma once

#include <string_view>

// program_path is the program's own path as typed, lower-cased.
void print_usage(std::string_view program_path);

// The ten command lines of the original commands, shown at start-up.
void print_debugger_help();

// "h" / "help": the ten lines, then one for each command added since.
void print_console_help();
