/*
 * Reads what a command asks for from the shared console input and tells it in one of two ways how
 * that went. A malformed address comes back as a result the command can act on, while the end of
 * input becomes a ConsoleInputEnded exception. An address is tried as a label first and as
 * hexadecimal digits after that. Whatever one read leaves unread is what the next one starts from.
 */
#include "debugger/console_reads.h"

#include <cstdio>

#include "cpu/engine/machine_kind.h"

namespace {

AddressRead address_read_of(NumberRead read)
{
    switch (read) {
    case NumberRead::number:
        return AddressRead::address;
    case NumberRead::not_a_number:
        return AddressRead::not_an_address;
    case NumberRead::end_of_input:
        break;
    }
    return AddressRead::end_of_input;
}

}  // namespace

std::optional<LabelAddress> take_label()
{
    if (!has_source_listing())
        return std::nullopt;
    // The peek has already dropped the white space before the word, so on a match the word's own
    // size is the exact count to take.
    const std::string word = peek_console_word();
    const std::optional<LabelAddress> label = find_label(word);
    if (label)
        take_chars(word.size());
    return label;
}

AddressRead read_address(std::uint16_t default_segment, GuestAddress& address)
{
    if (const std::optional<LabelAddress> label = take_label()) {
        address = {label->segment, label->offset};
        return AddressRead::address;
    }
    std::uint32_t first = 0;
    const AddressRead first_read = address_read_of(read_hex_number(4, first));
    if (first_read != AddressRead::address)
        return first_read;
    // With -x five digits are a linear address, as "bl" and "wl" print them.
    std::uint32_t fifth = 0;
    // A fifth digit can only be here after four: a shorter number stopped at a character that is
    // not a digit.
    if (machine_kind == MachineKind::pc && take_hex_digit(fifth)) {
        // In the command's segment when it reaches the byte, as the lists show it.
        const std::uint32_t linear = first << 4 | fifth;
        // Typing 15965 with segment 1586 gives 15965 - 15860 = 0105, so 1586:0105. An address
        // below the segment's base wraps to a huge unsigned value and takes the other branch, as
        // does A0000, which becomes A000:0000.
        const std::uint32_t offset = linear - (std::uint32_t{default_segment} << 4);
        if (offset <= 0xFFFF)
            address = {default_segment, static_cast<std::uint16_t>(offset)};
        else
            address = {static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 0xF)};
        return AddressRead::address;
    }
    if (!take_char_if(':')) {
        address = {default_segment, static_cast<std::uint16_t>(first)};
        return AddressRead::address;
    }
    std::uint32_t offset = 0;
    const AddressRead offset_read = address_read_of(read_hex_number(4, offset));
    if (offset_read == AddressRead::address)
        address = {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(offset)};
    return offset_read;
}

void read_line_or_end(std::string& line)
{
    if (!read_console_line(line))
        throw ConsoleInputEnded{};
}

void read_word_or_end(std::string& word)
{
    if (!read_console_word(word))
        throw ConsoleInputEnded{};
}

bool read_address_or_report(std::uint16_t default_segment, GuestAddress& address)
{
    switch (read_address(default_segment, address)) {
    case AddressRead::address:
        return true;
    case AddressRead::not_an_address:
        std::fputs("Adresse illisible : SSSS:OOOO ou OOOO en hexadecimal\n", stdout);
        // The unreadable characters are still in the buffer and would otherwise be read as the
        // next command.
        discard_rest_of_line();
        return false;
    case AddressRead::end_of_input:
        break;
    }
    throw ConsoleInputEnded{};
}
