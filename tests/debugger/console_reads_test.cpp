// Addresses typed at the console: SSSS:OOOO, or OOOO in the segment the command uses,
// each part read like "%04X"; what follows stays in the line.
#include <gtest/gtest.h>

#include <string>

#include "debugger/console_reads.h"
#include "tests/support/piped_console.h"

namespace {

struct AddressCase {
    const char* input;
    const char* expected;  // "SSSS:OOOO", "none" when no address can be read, "end"
    const char* rest;      // the rest of the line after the read
};

const AddressCase address_cases[] = {
    {"0105\n", "1586:0105", ""},
    {"1000:0020 more\n", "1000:0020", " more"},
    {"  \n\t a000:0\n", "A000:0000", ""},
    {"ffff:ffff\n", "FFFF:FFFF", ""},
    {"12345\n", "1586:1234", "5"},         // a fifth digit stays unread, as with "j"
    {"12345:0100\n", "1586:1234", "5:0100"},
    {"1586 :0100\n", "1586:1586", " :0100"},  // the colon must follow the digits
    {"1586:\n0100\n", "1586:0100", ""},    // like "%04X", the offset read skips line ends
    {"zz\n", "none", "zz"},
    {":0100\n", "none", ":0100"},
    {"1586:zz\n", "none", "zz"},
    {"", "end", "end"},
    {"1586:", "end", "end"},
};

std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

TEST(ConsoleReads, AddressWithOrWithoutItsSegment)
{
    for (const AddressCase& c : address_cases) {
        const PipedConsole console(c.input);
        GuestAddress address{0xBEEF, 0xBEEF};
        std::string read;
        switch (read_address(0x1586, address)) {
        case AddressRead::address:
            read = hex4(address.segment) + ":" + hex4(address.offset);
            break;
        case AddressRead::not_an_address:
            read = "none";
            EXPECT_EQ(address.segment, 0xBEEF) << c.input;
            EXPECT_EQ(address.offset, 0xBEEF) << c.input;
            break;
        case AddressRead::end_of_input:
            read = "end";
            break;
        }
        EXPECT_EQ(read, c.expected) << "input \"" << c.input << "\"";
        std::string rest;
        EXPECT_EQ(read_console_line(rest) ? rest : "end", c.rest) << "input \"" << c.input << "\"";
    }
}

}  // namespace
