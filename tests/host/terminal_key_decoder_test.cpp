/*
 * Feeds bytes as a terminal sends them to decode_terminal_input and compares both the key events
 * it adds and the number of bytes it used. Dropped input counts as used; unused bytes begin an
 * escape sequence that may still go on, and have to be passed again with what follows. Once
 * input_complete says that nothing follows, such a beginning is decoded as separate keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/terminal_key_decoder.h"

namespace {

// code is a set 1 make code; extended tells the cursor keys from their keypad twins with the same
// number.
TerminalEvent key(std::uint8_t code, bool extended = false) { return {{code, extended}, false}; }
// An interrupt carries no key: the code stays 0 and only the flag is set.
const TerminalEvent ctrl_c{{0, false}, true};

struct DecodeCase {
    const char* what;
    std::string input;
    bool input_complete;
    std::vector<TerminalEvent> events;
    // Bytes consumed, not keys found: for "p", ESC, "[1" it is 1, and the three bytes from ESC on
    // remain.
    std::size_t used;
};

class TerminalKeyDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TerminalKeyDecoderTest, Decodes)
{
    const DecodeCase& c = GetParam();
    std::vector<TerminalEvent> events;
    EXPECT_EQ(decode_terminal_input(c.input, c.input_complete, events), c.used) << c.what;
    EXPECT_EQ(events, c.events) << c.what;
}

// 4294967308 is 2^32 + 12, which 32-bit arithmetic would turn into F2's 12. In new cases, a hex
// escape takes in every hex digit after it, so an ESC followed by a digit or a letter from a to f
// needs the literal split.
INSTANTIATE_TEST_SUITE_P(
    Input, TerminalKeyDecoderTest,
    ::testing::Values(
        DecodeCase{"p and P are the P key", "pP", false, {key(0x19), key(0x19)}, 2},
        DecodeCase{"DEL and BS are Backspace", "\x7F\x08", false, {key(0x0E), key(0x0E)}, 2},
        DecodeCase{"Enter as CR or LF", "\r\n", false, {key(0x1C), key(0x1C)}, 2},
        DecodeCase{"Ctrl+C interrupts", "g\x03", false, {key(0x22), ctrl_c}, 2},
        DecodeCase{"other control bytes are dropped", "\x01\x1A", false, {}, 2},
        DecodeCase{"shifted characters give their key", "!?", false, {key(0x02), key(0x35)}, 2},
        DecodeCase{"bytes of UTF-8 text are dropped", "\xC3\xA9", false, {}, 2},
        DecodeCase{"xterm F2", "\x1BOQ", false, {key(0x3C)}, 3},
        DecodeCase{"VT220 F2", "\x1B[12~", false, {key(0x3C)}, 5},
        DecodeCase{"F5", "\x1B[15~", false, {key(0x3F)}, 5},
        DecodeCase{"F6", "\x1B[17~", false, {key(0x40)}, 5},
        DecodeCase{"F10", "\x1B[21~", false, {key(0x44)}, 5},
        DecodeCase{"F11", "\x1B[23~", false, {key(0x57)}, 5},
        DecodeCase{"F12", "\x1B[24~", false, {key(0x58)}, 5},
        DecodeCase{"Shift+F5 is F5", "\x1B[15;2~", false, {key(0x3F)}, 7},
        DecodeCase{"Ctrl+F2 in xterm's form", "\x1B[1;5Q", false, {key(0x3C)}, 6},
        DecodeCase{"Linux console F1", "\x1B[[A", false, {key(0x3B)}, 4},
        DecodeCase{"cursor keys are extended", "\x1B[A\x1BOD", false,
                   {key(0x48, true), key(0x4B, true)}, 6},
        DecodeCase{"Delete", "\x1B[3~", false, {key(0x53, true)}, 4},
        DecodeCase{"unknown sequence is dropped", "\x1B[99~x", false, {key(0x2D)}, 6},
        DecodeCase{"a long number is no key", "\x1B[99999999999999~x", false, {key(0x2D)}, 18},
        DecodeCase{"a number past 2^32 does not wrap onto F2", "\x1B[4294967308~", false, {}, 13},
        DecodeCase{"leading zeros still name the key", "\x1B[0000000012~", false, {key(0x3C)}, 13},
        DecodeCase{"nor is one that ends like F2's", "\x1B[1000000000012~", false, {}, 16},
        DecodeCase{"lone ESC waits for more", "\x1B", false, {}, 0},
        DecodeCase{"lone ESC after the timeout is Escape", "\x1B", true, {key(0x01)}, 1},
        DecodeCase{"cut-off sequence waits", "p\x1B[1", false, {key(0x19)}, 1},
        DecodeCase{"cut-off SS3 waits", "\x1BO", false, {}, 0},
        DecodeCase{"ESC then [ after the timeout", "\x1B[", true, {key(0x01), key(0x1A)}, 2},
        DecodeCase{"two ESCs: the first is Escape", "\x1B\x1B", true, {key(0x01), key(0x01)}, 2},
        DecodeCase{"Alt+x gives x", "\x1Bx", false, {key(0x2D)}, 2},
        DecodeCase{"keys after a sequence", "\x1B[24~\x1B", true, {key(0x58), key(0x01)}, 6}));

}  // namespace
