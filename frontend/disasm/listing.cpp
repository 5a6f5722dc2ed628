#include "frontend/disasm/listing.h"

#include <algorithm>
#include <cstdio>

#include "frontend/disasm/instruction_text.h"
#include "machine/cpu_state.h"
#include "machine/debug_points.h"
#include "machine/memory.h"

namespace {
constexpr int LISTING_LINES = 10;
constexpr std::size_t BYTES_COLUMN_WIDTH = 8;
}  // namespace

std::string listing_line(std::uint16_t segment, const DecodedInstruction& instruction, bool current)
{
    // The current line keeps ">" even on a breakpoint: the run stopped there.
    const bool breakpoint = is_breakpoint(linear_address(segment, instruction.offset));
    std::string line = current ? ">" : breakpoint ? "*" : " ";
    line += hex_digits(segment, 4) + ":" + hex_digits(instruction.offset, 4) + " " +
            hex_digits(instruction.opcode(), 2);

    std::string bytes_column;
    for (std::size_t i = 1; i < instruction.length; ++i)
        bytes_column += hex_digits(instruction.bytes[i], 2);
    // Only a group opcode with a memory operand has more bytes than the column holds;
    // a blank then still parts them from the text.
    bytes_column.resize(std::max(BYTES_COLUMN_WIDTH, bytes_column.size() + 1), ' ');

    return line + bytes_column + instruction_text(instruction) + "\n";
}

Listing listing_at(std::uint16_t segment, std::uint16_t offset)
{
    Listing listing{"", 0};
    for (int line = 0; line < LISTING_LINES; ++line) {
        const DecodedInstruction instruction = decode_instruction(segment, offset);
        if (line == 0)
            listing.first_length = instruction.length;
        listing.text += listing_line(segment, instruction, line == 0);
        offset = instruction.next_offset();
    }
    return listing;
}

std::uint8_t list_instructions()
{
    const Listing listing = listing_at(cpu.CS, cpu.IP);
    std::fputs(listing.text.c_str(), stdout);
    return listing.first_length;
}
