// The keyboard for tests of the hotkeys: put back to nothing held or spent and no guest
// keyboard connected, and the program's handler put in as "go" puts it in.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "app/keyboard_handler.h"
#include "devices/key_slot.h"
#include "cpu/engine/run_flags.h"

inline void clear_keyboard_state()
{
    connect_guest_keyboard(nullptr, {});
    for (auto& key : key_down)
        key = 0;
    for (volatile std::int32_t* latch :
         {&reset_latch, &pause_latch, &screenshot_latch, &load_latch, &save_latch, &break_latch})
        *latch = 0;
}

inline void install_program_keyboard_handler()
{
    set_keyboard_vector(system_keyboard_handler);
    install_keyboard_handler();
    keyboard_handler_installed = 1;
}
