/*
 * Builds the environment block that a program finds through its PSP, and the upper-case DOS path
 * that goes into it. write_environment puts the block and its MCB directly below the program's
 * MCB, overwriting what is there, so that the two blocks join into one memory chain. The text
 * comes from environment_text and is copied over a zeroed block.
 */
#include "dos/dos_environment.h"

#include <algorithm>

#include "devices/guest_bytes.h"

namespace {

constexpr std::uint8_t MIDDLE_BLOCK = 'M';
constexpr std::size_t BLOCK_BYTES = ENVIRONMENT_PARAGRAPHS * 16;

std::string environment_text(const DosStart& start)
{
    std::string text;
    const auto add = [&](const std::string& entry) { text += entry + '\0'; };
    add("COMSPEC=C:\\COMMAND.COM");
    add("PATH=C:\\");
    if (start.sound_blaster)
        add("BLASTER=A220 I7 D1 T3");
    // The empty string that ends the list. NULs are added as single characters, since a literal
    // would be cut at its first one.
    text += '\0';
    text += '\1';  // the count of strings after the environment, a word
    text += '\0';
    add(start.program_path);
    return text;
}

}  // namespace

std::string dos_program_path(const std::string& host_path)
{
    const std::size_t slash = host_path.find_last_of('/');
    std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return "C:\\" + name;
}

std::uint16_t write_environment(std::uint8_t* memory, std::uint16_t psp, const DosStart& start)
{
    // The block ends just below the program's MCB at psp - 1.
    const auto segment = static_cast<std::uint16_t>(psp - 1 - ENVIRONMENT_PARAGRAPHS);
    const auto mcb = static_cast<std::uint16_t>(segment - 1);
    const std::uint32_t header = linear_address(mcb, 0);
    std::fill_n(memory + header, 16, std::uint8_t{0});
    memory[header] = MIDDLE_BLOCK;
    store_word(memory, header + 1, psp);
    store_word(memory, header + 3, ENVIRONMENT_PARAGRAPHS);
    const std::string text = environment_text(start);
    // A path too long for the block is cut, its NUL kept.
    const std::size_t length = std::min(text.size(), BLOCK_BYTES - 1);
    std::uint8_t* block = memory + linear_address(segment, 0);
    std::fill_n(block, BLOCK_BYTES, std::uint8_t{0});
    std::copy_n(text.begin(), length, block);
    store_word(memory, linear_address(psp, 0x2C), segment);
    return mcb;
}
