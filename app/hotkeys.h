// The six hotkeys of a free run as commands: the poll names the one to carry out (its key
// held, its latch 0, first in a fixed order), and one function carries it out.
#pragma once

#include <optional>

#include "app/keyboard_handler.h"
#include "app/session.h"
#include "debugger/run_request.h"
#include "devices/set_one_keys.h"

enum class HotkeyCommand { none, reset, pause, screenshot, load_snapshot, save_snapshot, break_to_console };

// With no hotkey held this is six byte tests.
inline HotkeyCommand pending_hotkey()
{
    if (key_down[set_one::backspace] && !reset_latch)
        return HotkeyCommand::reset;
    if (key_down[set_one::p] && !pause_latch)
        return HotkeyCommand::pause;
    if (key_down[set_one::f2] && !screenshot_latch)
        return HotkeyCommand::screenshot;
    if (key_down[set_one::f6] && !load_latch)
        return HotkeyCommand::load_snapshot;
    if (key_down[set_one::f5] && !save_latch)
        return HotkeyCommand::save_snapshot;
    if (key_down[set_one::f12] && !break_latch)
        return HotkeyCommand::break_to_console;
    return HotkeyCommand::none;
}

// Carries the command out and sets its latch, so that it acts once per press. Returns why
// the run stops, if it does: F12, or Ctrl+C or the close button during a pause.
std::optional<RunResult> carry_out_hotkey(HotkeyCommand command, Session& session);

inline std::optional<RunResult> poll_hotkeys(Session& session) { return carry_out_hotkey(pending_hotkey(), session); }

// The files of F2 and F5, without a latch: a batch writes its results through these too.
void write_screenshot_file(const Session& session);
void save_snapshot_file(const Session& session);
