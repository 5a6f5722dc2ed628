#include <gtest/gtest.h>

#include <vector>

#include "devices/set_one_keys.h"
#include "devices/key_slot.h"
#include "devices/ports.h"

namespace {

std::vector<std::uint8_t> delivered;

void record_port_60() { delivered.push_back(io_read_byte(0x60)); }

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
    EXPECT_EQ(std::vector<std::uint8_t>(sent.bytes.begin(), sent.bytes.begin() + sent.count),
              c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScanCodeBytesTest,
    ::testing::Values(KeyEventCase{{0x3C, false}, KeyAction::press, {0x3C}},      // F2
                      KeyEventCase{{0x3C, false}, KeyAction::release, {0xBC}},
                      KeyEventCase{{0x01, false}, KeyAction::release, {0x81}},    // Escape
                      KeyEventCase{{0x1D, true}, KeyAction::press, {0xE0, 0x1D}},  // right Ctrl
                      KeyEventCase{{0x48, true}, KeyAction::release, {0xE0, 0xC8}}));  // Up

// A key event reaches the handler in the interrupt-9 slot one byte at a time, in order,
// each readable on port 0x60.
TEST(DeliverKeyEvent, DeliversPrefixMakeAndBreakInOrder)
{
    delivered.clear();
    const InterruptHandler previous = get_keyboard_vector();
    set_keyboard_vector(record_port_60);

    deliver_key_event({0x1D, true}, KeyAction::press);
    deliver_key_event({0x19, false}, KeyAction::press);
    deliver_key_event({0x19, false}, KeyAction::release);
    deliver_key_event({0x1D, true}, KeyAction::release);

    set_keyboard_vector(previous);
    EXPECT_EQ(delivered, (std::vector<std::uint8_t>{0xE0, 0x1D, 0x19, 0x99, 0xE0, 0x9D}));
}

// What one batch of host events puts in front of the guest, and what the next one adds.
struct BatchCase {
    const char* what;
    std::vector<std::pair<SetOneKey, KeyAction>> events;
    std::vector<std::uint8_t> first_batch, second_batch;
};

class HostKeyEventsTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(HostKeyEventsTest, HoldsBackAReleaseThatFollowsItsPressInOneBatch)
{
    const BatchCase& c = GetParam();
    const InterruptHandler previous = get_keyboard_vector();
    set_keyboard_vector(record_port_60);

    HostKeyEvents keys;
    keys.begin_batch();
    delivered.clear();
    for (const auto& [key, action] : c.events)
        action == KeyAction::press ? keys.press(key) : keys.release(key);
    const std::vector<std::uint8_t> first = delivered;
    delivered.clear();
    keys.begin_batch();

    set_keyboard_vector(previous);
    EXPECT_EQ(first, c.first_batch) << c.what;
    EXPECT_EQ(delivered, c.second_batch) << c.what;
}

constexpr SetOneKey f2{0x3C, false};
constexpr SetOneKey p_key{0x19, false};
constexpr SetOneKey right_ctrl{0x1D, true};

INSTANTIATE_TEST_SUITE_P(
    Batches, HostKeyEventsTest,
    ::testing::Values(
        BatchCase{"tap", {{f2, KeyAction::press}, {f2, KeyAction::release}}, {0x3C}, {0xBC}},
        BatchCase{"press only", {{f2, KeyAction::press}}, {0x3C}, {}},
        BatchCase{"release of a key pressed earlier", {{f2, KeyAction::release}}, {0xBC}, {}},
        BatchCase{"two taps",
                  {{f2, KeyAction::press}, {f2, KeyAction::release},
                   {p_key, KeyAction::press}, {p_key, KeyAction::release}},
                  {0x3C, 0x19}, {0xBC, 0x99}},
        BatchCase{"extended tap",
                  {{right_ctrl, KeyAction::press}, {right_ctrl, KeyAction::release}},
                  {0xE0, 0x1D}, {0xE0, 0x9D}}));

}  // namespace
