/*
 * Renders the per-byte use flags gathered during a run as a text grid and saves it to a file. The
 * text is built whole in memory first, each byte's flags being reduced to one character, then
 * handed to the file replacement in a single write.
 */
#include "debugger/byte_map.h"

#include <cstdio>

#include "cpu/engine/byte_uses.h"
#include "cpu/engine/memory.h"
#include "host/file_replace.h"

namespace {

char use_character(std::uint8_t use)
{
    // Order decides when several flags are set: a byte executed, read and written gives '*', since
    // the write is tested before the read.
    const bool executed = (use & (byte_use::OPCODE | byte_use::OPERAND)) != 0;
    if (executed && (use & byte_use::WRITTEN) != 0)
        return '*';
    if (executed && (use & byte_use::READ) != 0)
        return '+';
    // Reached only by bytes never read or written as data; one run as both opcode and operand
    // shows X.
    if ((use & byte_use::OPCODE) != 0)
        return 'X';
    if (executed)
        return 'o';
    if ((use & byte_use::WRITTEN) != 0)
        return (use & byte_use::READ) != 0 ? 'W' : 'w';
    if ((use & byte_use::READ) != 0)
        return 'r';
    return '.';
}

}  // namespace

std::string byte_map_text(const std::string& program_name, std::uint16_t segment, std::uint16_t first_offset,
                          std::uint32_t size, std::uint64_t instructions)
{
    char line[96];
    std::snprintf(line, sizeof line, "Carte des octets de %s (%u octets) apres %llu instructions\n",
                  program_name.c_str(), static_cast<unsigned>(size), static_cast<unsigned long long>(instructions));
    std::string text = line;
    text += "X opcode execute, o operande executee, r lu, w ecrit, W lu et ecrit, "
            "* execute et ecrit, + execute et lu, . jamais touche\n";
    for (std::uint32_t k = 0; k < size; k += 16) {
        std::snprintf(line, sizeof line, "%04X ", static_cast<unsigned>(static_cast<std::uint16_t>(first_offset + k)));
        text += line;
        // The second bound ends a short last row: size 20 gives rows of 16 and 4.
        for (std::uint32_t i = k; i < size && i < k + 16; ++i) {
            // The cast wraps within the segment: from FFF8, the ninth byte is at offset 0000.
            const std::uint32_t a = linear_address(segment, static_cast<std::uint16_t>(first_offset + i));
            // Without a use table, every byte shows as untouched.
            text += use_character(byte_uses ? byte_uses[a] : 0);
        }
        text += '\n';
    }
    return text;
}

void write_byte_map(const std::string& path, const std::string& program_name, std::uint16_t segment,
                    std::uint16_t first_offset, std::uint32_t size, std::uint64_t instructions)
{
    const std::string text = byte_map_text(program_name, segment, first_offset, size, instructions);
    replace_file(path, [&](std::FILE* file) { std::fwrite(text.data(), 1, text.size(), file); });
}
