#include "app/guest_keys.h"

#include <algorithm>

#include "app/hotkeys.h"
#include "cpu/x86/pc_interface.h"
#include "devices/key_slot.h"
#include "debugger/time_travel.h"

namespace {

constexpr std::uint8_t EXTENDED_PREFIX = 0xE0;
constexpr std::uint8_t RELEASE_BIT = 0x80;

constexpr std::uint8_t debugger_keys[] = {KEY_ESCAPE, KEY_BACKSPACE, KEY_P, KEY_F2, KEY_F5, KEY_F6, KEY_F12};

// 0xE0 waits for the byte it announces: both go on, or neither.
bool prefix_waiting = false;

bool debugger_key(std::uint8_t code)
{
    return std::ranges::find(debugger_keys, static_cast<std::uint8_t>(code & ~RELEASE_BIT)) != std::end(debugger_keys);
}

}  // namespace

void give_keys_to_guest() { set_scan_code_sink(offer_key_to_guest); }

void offer_key_to_guest(std::uint8_t code)
{
    if (pc_board == nullptr)
        return;
    if (code == EXTENDED_PREFIX) {
        prefix_waiting = true;
        return;
    }
    const bool extended = prefix_waiting;
    prefix_waiting = false;
    if (!extended && debugger_key(code))
        return;
    history_replayable = false;  // a key is an input no replay from the start has
    if (extended)
        pc_board->keyboard().feed(EXTENDED_PREFIX);
    pc_board->keyboard().feed(code);
}
