// Host key events on their way to the guest: each byte in order to the handler in the
// interrupt-9 slot, the batches that hold back a quick release, and with -x the PC's
// keyboard controller.
#include <gtest/gtest.h>

#include <vector>

#include "devices/key_slot.h"
#include "devices/keyboard_controller.h"
#include "devices/ports.h"

namespace {

std::vector<std::uint8_t> delivered;

void record_port_60() { delivered.push_back(io_read_byte(0x60)); }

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

// The debugger's keys are kept by their plain key number: the extended key of the same
// number (keypad Enter beside Enter) still reaches the guest, and the slot sees both.
TEST(GuestKeyboard, KeepsOnlyThePlainKeysItIsToldOf)
{
    delivered.clear();
    const InterruptHandler previous = get_keyboard_vector();
    set_keyboard_vector(record_port_60);
    KeyboardController keyboard;
    connect_guest_keyboard(&keyboard, {0x1C});

    deliver_key_event({0x1C, false}, KeyAction::press);
    deliver_key_event({0x1C, true}, KeyAction::press);
    deliver_key_event({0x1E, false}, KeyAction::release);

    connect_guest_keyboard(nullptr, {});
    deliver_key_event({0x1E, false}, KeyAction::press);  // no keyboard connected any more
    set_keyboard_vector(previous);
    std::vector<std::uint8_t> received;
    while (keyboard.service())
        received.push_back(keyboard.read(0x60));
    EXPECT_EQ(received, (std::vector<std::uint8_t>{0xE0, 0x1C, 0x9E}));
    EXPECT_EQ(delivered, (std::vector<std::uint8_t>{0x1C, 0xE0, 0x1C, 0x9E, 0x1E}));
}

}  // namespace
