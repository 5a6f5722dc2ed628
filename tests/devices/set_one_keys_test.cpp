/*
 * Checks the byte sequence a key press or release sends, for plain keys and for those flagged as
 * extended, from a table of cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devices/set_one_keys.h"

namespace {

struct KeyEventCase {
    SetOneKey key;
    KeyAction action;
    std::vector<std::uint8_t> bytes;
};

class ScanCodeBytesTest : public ::testing::TestWithParam<KeyEventCase> {};

TEST_P(ScanCodeBytesTest, GivesTheKeyboardsBytes)
{
    const KeyEventCase& c = GetParam();
    const ScanCodeBytes sent = scan_code_bytes(c.key, c.action);
    // Only the first `count` bytes belong to the answer, so the rest of the array isn't compared.
    EXPECT_EQ(std::vector<std::uint8_t>(sent.bytes.begin(), sent.bytes.begin() + sent.count),
              c.bytes);
}

// A release adds 80h to the key's code and leaves the E0 prefix alone: 48 becomes E0 C8.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScanCodeBytesTest,
    ::testing::Values(KeyEventCase{{0x3C, false}, KeyAction::press, {0x3C}},      // F2
                      KeyEventCase{{0x3C, false}, KeyAction::release, {0xBC}},
                      KeyEventCase{{0x01, false}, KeyAction::release, {0x81}},    // Escape
                      KeyEventCase{{0x1D, true}, KeyAction::press, {0xE0, 0x1D}},  // right Ctrl
                      KeyEventCase{{0x48, true}, KeyAction::release, {0xE0, 0xC8}}));  // Up

}  // namespace
