// The keys of the PC (-x): what the host types reaches the guest's keyboard controller,
// except the debugger's own keys.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/guest_keys.h"
#include "cpu/x86/pc_interface.h"
#include "devices/key_slot.h"

namespace {

using KeyEvent = std::pair<SetOneKey, KeyAction>;

// The bytes the controller holds after the host's key events were delivered, in order.
std::vector<std::uint8_t> reaching_the_guest(const std::vector<KeyEvent>& typed)
{
    GuestClock clock;
    PcBoard board(clock);
    PcBoard* const kept = pc_board;
    pc_board = &board;
    give_keys_to_guest();
    for (const auto& [key, action] : typed)
        deliver_key_event(key, action);
    connect_guest_keyboard(nullptr, {});
    pc_board = kept;
    std::vector<std::uint8_t> received;
    while (board.keyboard().service())
        received.push_back(board.keyboard().read(0x60));
    return received;
}

constexpr KeyAction press = KeyAction::press;
constexpr KeyAction release = KeyAction::release;

struct KeysCase {
    std::vector<KeyEvent> typed;
    std::vector<std::uint8_t> received;
};

const SetOneKey a{0x1E, false}, space{0x39, false}, enter{0x1C, false}, escape{0x01, false};
const SetOneKey f2{0x3C, false}, f5{0x3F, false}, f6{0x40, false}, f12{0x58, false};
const SetOneKey backspace{0x0E, false}, p{0x19, false};
const SetOneKey grey_up{0x48, true}, keypad_enter{0x1C, true};

const KeysCase keys_cases[] = {
    {{{a, press}, {a, release}}, {0x1E, 0x9E}},
    {{{escape, press}, {escape, release}, {f2, press}, {f2, release}, {f12, press}, {f12, release}},
     {}},  // the debugger's
    {{{backspace, press}, {backspace, release}, {p, press}, {p, release}, {f5, press}, {f6, press},
      {f5, release}, {f6, release}},
     {}},
    {{{space, press}, {escape, press}, {space, release}, {escape, release}}, {0x39, 0xB9}},
    {{{grey_up, press}, {grey_up, release}}, {0xE0, 0x48, 0xE0, 0xC8}},  // prefix and all
    {{{keypad_enter, press}, {enter, press}}, {0xE0, 0x1C, 0x1C}},
};

TEST(GuestKeys, EveryKeyButTheDebuggersReachesTheGuest)
{
    for (const KeysCase& c : keys_cases)
        EXPECT_EQ(reaching_the_guest(c.typed), c.received) << int{c.typed.front().first.code};
}

}  // namespace
