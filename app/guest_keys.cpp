#include "app/guest_keys.h"

#include "cpu/x86/pc_interface.h"
#include "devices/key_slot.h"
#include "devices/set_one_keys.h"

void give_keys_to_guest()
{
    if (pc_board == nullptr)
        return;
    // Escape and the six hotkeys act on the debugger only.
    using namespace set_one;
    connect_guest_keyboard(&pc_board->keyboard(), {escape, backspace, p, f2, f5, f6, f12});
}
