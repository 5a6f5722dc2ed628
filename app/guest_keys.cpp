#include "app/guest_keys.h"

#include "cpu/x86/pc_interface.h"
#include "devices/key_slot.h"
#include "devices/set_one_keys.h"

void give_keys_to_guest()
{
    if (pc_board == nullptr)
        return;
    connect_guest_keyboard(&pc_board->keyboard(), {set_one::escape, set_one::backspace, set_one::p, set_one::f2,
                                                   set_one::f5, set_one::f6, set_one::f12});
}
