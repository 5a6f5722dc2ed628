#include "debugger/disasm/listing.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "debugger/disasm/instruction_text.h"
#include "debugger/disasm/x86_text.h"
#include "debugger/source_view.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"

namespace {
constexpr int LISTING_LINES = 10;
constexpr std::size_t BYTES_COLUMN_WIDTH = 8;
}  // namespace

std::string listing_line(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes,
                         std::size_t length, const std::string& text, bool current)
{
    // The current line keeps ">" even on a breakpoint: the run stopped there.
    const bool breakpoint = is_breakpoint(linear_address(segment, offset));
    std::string line = current ? ">" : breakpoint ? "*" : " ";
    line += hex_digits(segment, 4) + ":" + hex_digits(offset, 4) + " " + hex_digits(bytes[0], 2);

    std::string bytes_column;
    for (std::size_t i = 1; i < length; ++i)
        bytes_column += hex_digits(bytes[i], 2);
    // Only longer instructions (group opcodes with a memory operand, prefixes, 32-bit
    // forms) have more bytes than the column holds; a blank then still parts them from
    // the text.
    bytes_column.resize(std::max(BYTES_COLUMN_WIDTH, bytes_column.size() + 1), ' ');

    return line + bytes_column + text + "\n";
}

std::string listing_line(std::uint16_t segment, const DecodedInstruction& instruction, bool current)
{
    return listing_line(segment, instruction.offset, instruction.bytes.data(), instruction.length,
                        instruction_text(instruction), current);
}

namespace {

ListedLine decode_one(std::uint16_t segment, std::uint16_t offset, bool current)
{
    if (machine_kind == MachineKind::pc) {
        // A ROM stub's 0F FF nn: the service it runs.
        std::uint8_t stub[3];
        for (unsigned k = 0; k < 3; ++k)
            stub[k] = guest_memory[linear_address(segment, static_cast<std::uint16_t>(offset + k))];
        if (stub[0] == 0x0F && stub[1] == 0xFF)
            return {listing_line(segment, offset, stub, 3, service_name(stub[2]), current), 3};
        const x86::X86Instruction instruction = decode_x86_at(segment, offset);
        return {listing_line(segment, offset, instruction.bytes.data(), instruction.length,
                             x86_instruction_text(instruction), current),
                instruction.length};
    }
    const DecodedInstruction instruction = decode_instruction(segment, offset);
    return {listing_line(segment, instruction, current), instruction.length};
}

// Lines already made, by where they start: the ten lines of a step are mostly those of
// the step before. A line depends on the machine, the address and the bytes there (an
// instruction is at most 15 of them, and the decoder reads no further), and on the
// marker, which is made afresh.
constexpr std::size_t CACHED_BYTES = 16;
struct CachedLine {
    bool filled = false;
    MachineKind machine = MachineKind::subset;
    std::uint16_t segment = 0, offset = 0;
    std::array<std::uint8_t, CACHED_BYTES> bytes{};
    ListedLine line{"", 0};  // without its marker
};
std::array<CachedLine, 256> cached_lines;

}  // namespace

ListedLine list_one(std::uint16_t segment, std::uint16_t offset, bool current)
{
    std::array<std::uint8_t, CACHED_BYTES> bytes;
    for (std::size_t k = 0; k < CACHED_BYTES; ++k)
        bytes[k] = read_byte(linear_address(segment, static_cast<std::uint16_t>(offset + k)));
    CachedLine& entry = cached_lines[(offset ^ segment ^ (segment >> 8)) & 0xFF];
    if (!entry.filled || entry.machine != machine_kind || entry.segment != segment || entry.offset != offset ||
        entry.bytes != bytes) {
        ListedLine made = decode_one(segment, offset, false);
        made.text.erase(0, 1);
        entry = {true, machine_kind, segment, offset, bytes, std::move(made)};
    }
    // The current line keeps ">" even on a breakpoint: the run stopped there.
    const char marker = current ? '>' : is_breakpoint(linear_address(segment, offset)) ? '*' : ' ';
    return {marker + entry.line.text, entry.line.length};
}

Listing listing_at(std::uint16_t segment, std::uint16_t offset)
{
    Listing listing{"", 0};
    for (int line = 0; line < LISTING_LINES; ++line) {
        const ListedLine listed = list_one(segment, offset, line == 0);
        if (line == 0)
            listing.first_length = listed.length;
        listing.text += with_source(segment, offset, listed.text);
        offset = static_cast<std::uint16_t>(offset + listed.length);
    }
    return listing;
}

std::uint8_t list_instructions()
{
    const Listing listing = listing_at(cpu.CS, cpu.IP);
    std::fputs(listing.text.c_str(), stdout);
    return listing.first_length;
}
