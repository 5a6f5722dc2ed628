// The two fixed texts: the usage text and the debugger help.
#pragma once

#include <string_view>

// program_path is the program's own path as typed, lower-cased.
void print_usage(std::string_view program_path);

// The ten command lines, shown at start-up and by "h" / "help".
void print_debugger_help();
