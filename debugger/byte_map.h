// The byte map of a -x run (NAME.map): each byte of the .COM with what the run did to it,
// sixteen to a line, one character each, under a legend. The sizecoder's map of dead
// bytes (never touched) and of bytes that serve twice (code that is also data).
#pragma once

#include <cstdint>
#include <string>

// The map's text for the size bytes from segment:first_offset, from byte_uses.
std::string byte_map_text(const std::string& program_name, std::uint16_t segment, std::uint16_t first_offset,
                          std::uint32_t size, std::uint64_t instructions);

// The text into path; failures are silent.
void write_byte_map(const std::string& path, const std::string& program_name, std::uint16_t segment,
                    std::uint16_t first_offset, std::uint32_t size, std::uint64_t instructions);
