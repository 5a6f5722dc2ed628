// The debugger's listing: ten consecutive instructions from CS:IP, one line each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "debugger/disasm/decoder.h"

// One line: the marker (">" for the current instruction, else "*" on a breakpoint, else
// a blank), segment:offset, the opcode, the bytes after it in an eight-character column,
// the text and "\n".
std::string listing_line(std::uint16_t segment, const DecodedInstruction& instruction, bool current);
// The same line for any instruction set: its bytes (bytes[0] printed as the opcode), text.
std::string listing_line(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes,
                         std::size_t length, const std::string& text, bool current);

struct ListedLine {
    std::string text;
    std::uint8_t length;
};

// One line of the listing for the instruction at segment:offset, in the instruction set
// of the machine in use.
ListedLine list_one(std::uint16_t segment, std::uint16_t offset, bool current);

struct Listing {
    std::string text;            // the ten lines
    std::uint8_t first_length;   // of the first instruction, the one marked current
};

// Ten lines from segment:offset, the first one current; offsets wrap within the segment.
// With the PC the lines decode the Pentium's instruction set.
Listing listing_at(std::uint16_t segment, std::uint16_t offset);

// Prints the ten lines from CS:IP on standard output and returns the length of the first
// instruction. CpuState is only read.
std::uint8_t list_instructions();
