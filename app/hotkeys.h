// The six hotkeys of a free run, polled after every instruction of a run step.
#pragma once

#include "app/keyboard_handler.h"
#include "devices/set_one_keys.h"

// What a poll did; the run loop stops the run for the last two.
enum class HotkeyResult {
    none,         // no hotkey acted
    acted,        // one acted, the run goes on
    break_key,    // F12
    interrupted,  // Ctrl+C during a pause
};

void reset_guest();
HotkeyResult pause_guest();
void take_screenshot();
void load_guest_snapshot();
void save_guest_snapshot();
void break_to_console();

// A hotkey acts when its key is down and its latch is 0; the first that acts ends the
// poll. With no hotkey held this is six byte tests.
inline HotkeyResult poll_hotkeys()
{
    if (key_down[set_one::backspace] && !reset_latch)
        reset_guest();
    else if (key_down[set_one::p] && !pause_latch)
        return pause_guest();
    else if (key_down[set_one::f2] && !screenshot_latch)
        take_screenshot();
    else if (key_down[set_one::f6] && !load_latch)
        load_guest_snapshot();
    else if (key_down[set_one::f5] && !save_latch)
        save_guest_snapshot();
    else if (key_down[set_one::f12] && !break_latch) {
        break_to_console();
        return HotkeyResult::break_key;
    } else
        return HotkeyResult::none;
    return HotkeyResult::acted;
}
