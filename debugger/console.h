// The debugger console: one console step is the listing, the registers, the prompt
// "Zembo :->" and one command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/run_request.h"

inline std::string command_buffer;       // the last command line, without its line end
inline std::uint8_t current_length = 0;  // length of the instruction at CS:IP
inline std::uint16_t memory_offset = 0;  // the DS offset of "e" and "d", kept between them

// The run the command asked for, if it asked for one; the main loop starts it.
std::optional<RunRequest> console_step();

// The two register lines under the listing.
void print_registers();

// Carries out the first command of the table whose word equals the line exactly; a line
// that matches none does nothing.
void carry_out_command(const std::string& line);
