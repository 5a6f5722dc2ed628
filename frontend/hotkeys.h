// The six hotkeys of a free run, polled after every instruction of a run step.
#pragma once

#include "host/input/keyboard_handler.h"

enum HotkeyScanCode : std::uint8_t {
    KEY_ESCAPE = 1,
    KEY_BACKSPACE = 14,
    KEY_P = 25,
    KEY_F2 = 60,
    KEY_F5 = 63,
    KEY_F6 = 64,
    KEY_F12 = 88,
};

void reset_guest();
void pause_guest();
void take_screenshot();
void load_guest_snapshot();
void save_guest_snapshot();
void break_to_console();

// A hotkey acts when its key is down and its latch is 0; the first that acts ends the
// poll. With no hotkey held this is six byte tests. Returns whether one acted.
inline bool poll_hotkeys()
{
    if (key_down[KEY_BACKSPACE] && !reset_latch)
        reset_guest();
    else if (key_down[KEY_P] && !pause_latch)
        pause_guest();
    else if (key_down[KEY_F2] && !screenshot_latch)
        take_screenshot();
    else if (key_down[KEY_F6] && !load_latch)
        load_guest_snapshot();
    else if (key_down[KEY_F5] && !save_latch)
        save_guest_snapshot();
    else if (key_down[KEY_F12] && !break_latch)
        break_to_console();
    else
        return false;
    return true;
}
