// What the console's commands read: lines, words, "%04X"-style numbers and addresses.
// The end of input (or Ctrl+C, or the close button) while a command reads stops the command
// where it is: the read throws ConsoleInputEnded, and the console step ends the session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "debugger/console_input.h"
#include "debugger/source_view.h"

struct ConsoleInputEnded {};

struct GuestAddress {
    std::uint16_t segment;
    std::uint16_t offset;
};

enum class AddressRead { address, not_an_address, end_of_input };

// With a source listing, the next word when it is one of its labels, taken; nothing is
// taken otherwise.
std::optional<LabelAddress> take_label();

// "SSSS:OOOO", or "OOOO" in default_segment, or a label of the source listing. Each part is read like "%04X": white space
// and line ends skipped, at most four digits, anything after them left unread. A part
// with no digit leaves address as it was.
AddressRead read_address(std::uint16_t default_segment, GuestAddress& address);

void read_line_or_end(std::string& line);
void read_word_or_end(std::string& word);

// A number that cannot be read leaves the destination as it was; the result says
// whether one was read.
template <typename Destination>
bool read_number_or_end(int digits, Destination& destination)
{
    std::uint32_t value = destination;
    const NumberRead read = read_hex_number(digits, value);
    if (read == NumberRead::end_of_input)
        throw ConsoleInputEnded{};
    destination = static_cast<Destination>(value);
    return read == NumberRead::number;
}

// read_address for a command: an address that cannot be read is reported, and the rest
// of the line thrown away, before the false result.
bool read_address_or_report(std::uint16_t default_segment, GuestAddress& address);
