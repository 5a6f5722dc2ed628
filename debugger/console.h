// The debugger console: one console step is the listing, the registers, the prompt
// "Zembo :->" and one command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "debugger/run_request.h"

inline std::string command_buffer;       // the last command line, without its line end
inline std::uint8_t current_length = 0;  // length of the instruction at CS:IP
inline std::uint16_t memory_offset = 0;  // the DS offset of "e" and "d", kept between them

// What one console step leaves to the main loop: the run the command asked for, or the end
// of the session ("q", the end of input, the end asked for by the guest before a "t").
struct ConsoleOutcome {
    std::optional<RunRequest> run;
    std::optional<RunResult> end;
};

ConsoleOutcome console_step();

// The two register lines under the listing.
void print_registers();

// Carries out the first command of the table whose word equals the line exactly; a line
// that matches none does nothing.
void carry_out_command(const std::string& line);
