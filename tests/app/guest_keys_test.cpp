// The keys of the PC (-x): what the host types reaches the guest's keyboard controller,
// except the debugger's own keys.
#include <gtest/gtest.h>

#include <vector>

#include "app/guest_keys.h"
#include "cpu/x86/pc_interface.h"

namespace {

// The bytes the controller holds after the host's bytes were offered, in order.
std::vector<std::uint8_t> reaching_the_guest(const std::vector<std::uint8_t>& typed)
{
    GuestClock clock;
    PcBoard board(clock);
    PcBoard* const kept = pc_board;
    pc_board = &board;
    for (const std::uint8_t code : typed)
        offer_key_to_guest(code);
    pc_board = kept;
    std::vector<std::uint8_t> received;
    while (board.keyboard().service())
        received.push_back(board.keyboard().read(0x60));
    return received;
}

struct KeysCase {
    std::vector<std::uint8_t> typed, received;
};

const KeysCase keys_cases[] = {
    {{0x1E, 0x9E}, {0x1E, 0x9E}},                          // A
    {{0x01, 0x81, 0x3C, 0xBC, 0x58, 0xD8}, {}},            // Escape, F2, F12: the debugger's
    {{0x0E, 0x8E, 0x19, 0x99, 0x3F, 0x40, 0xBF, 0xC0}, {}},  // Backspace, P, F5, F6
    {{0x39, 0x01, 0xB9, 0x81}, {0x39, 0xB9}},              // Space around an Escape
    {{0xE0, 0x48, 0xE0, 0xC8}, {0xE0, 0x48, 0xE0, 0xC8}},  // the grey Up arrow, prefix and all
    {{0xE0, 0x1C, 0x1C}, {0xE0, 0x1C, 0x1C}},              // keypad Enter, then Enter
};

TEST(GuestKeys, EveryKeyButTheDebuggersReachesTheGuest)
{
    for (const KeysCase& c : keys_cases)
        EXPECT_EQ(reaching_the_guest(c.typed), c.received) << int{c.typed.front()};
}

}  // namespace
