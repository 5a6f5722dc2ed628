#include "app/guest_keys.h"

#include "app/keyboard_handler.h"
#include "app/recorded_inputs.h"
#include "cpu/x86/pc_interface.h"
#include "devices/key_slot.h"
#include "devices/set_one_keys.h"

void give_keys_to_guest()
{
    if (pc_board == nullptr)
        return;
    // Escape and the six hotkeys act on the debugger only.
    std::vector<std::uint8_t> kept{set_one::escape};
    for (const Hotkey& hotkey : HOTKEYS)
        kept.push_back(hotkey.key);
    // A key is an input from outside the guest: the run's record keeps it for replays.
    connect_guest_keyboard(&pc_board->keyboard(), kept, give_key_byte);
}
