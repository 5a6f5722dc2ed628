#include "app/guest_keys.h"

#include "app/keyboard_handler.h"
#include "cpu/x86/pc_interface.h"
#include "devices/key_slot.h"
#include "devices/set_one_keys.h"
#include "debugger/time_travel.h"

void give_keys_to_guest()
{
    if (pc_board == nullptr)
        return;
    // Escape and the six hotkeys act on the debugger only.
    std::vector<std::uint8_t> kept{set_one::escape};
    for (const Hotkey& hotkey : HOTKEYS)
        kept.push_back(hotkey.key);
    // A key is an input no replay from the start has: the history ends there.
    connect_guest_keyboard(&pc_board->keyboard(), kept, [] { history_replayable = false; });
}
