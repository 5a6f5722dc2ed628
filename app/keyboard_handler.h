// The interrupt-9 handler that keeps the key table, the hotkey latches and the Escape
// stop request up to date during a free run.
#pragma once

#include <cstdint>

#include "devices/key_slot.h"
#include "devices/set_one_keys.h"

// 1 while the key with that set-1 number is held.
inline volatile std::uint8_t key_down[128];

// 1 after the hotkey acted; cleared by the handler at a key release seen while the key is up.
inline volatile std::int32_t reset_latch = 0;       // Backspace
inline volatile std::int32_t pause_latch = 0;       // P
inline volatile std::int32_t screenshot_latch = 0;  // F2
inline volatile std::int32_t load_latch = 0;        // F6
inline volatile std::int32_t save_latch = 0;        // F5
inline volatile std::int32_t break_latch = 0;       // F12

enum class HotkeyCommand { none, reset, pause, screenshot, load_snapshot, save_snapshot, break_to_console };

struct Hotkey {
    std::uint8_t key;
    volatile std::int32_t* latch;
    HotkeyCommand command;
};

// The six hotkeys of a free run, in the order the poll tries them; the handler clears their
// latches, and with -x they (and Escape) stay the debugger's.
inline constexpr Hotkey HOTKEYS[] = {
    {set_one::backspace, &reset_latch, HotkeyCommand::reset},
    {set_one::p, &pause_latch, HotkeyCommand::pause},
    {set_one::f2, &screenshot_latch, HotkeyCommand::screenshot},
    {set_one::f6, &load_latch, HotkeyCommand::load_snapshot},
    {set_one::f5, &save_latch, HotkeyCommand::save_snapshot},
    {set_one::f12, &break_latch, HotkeyCommand::break_to_console},
};

inline InterruptHandler saved_keyboard_vector = nullptr;

void keyboard_handler();
// As a key release does: the latch of every hotkey that is up drops. A pause ends with
// it, so that each press of P acts.
void drop_latches_of_keys_up();
// A free run starts with every key up and every latch dropped: the releases made while
// the console had the keyboard never reached the table, and each press of F12 (or any
// hotkey) in the new run acts.
void start_with_keys_up();
void install_keyboard_handler();
void restore_keyboard_handler();
