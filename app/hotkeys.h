// The six hotkeys of a free run as commands: the poll names the one to carry out (its key
// held, its latch 0, first in a fixed order), and one function carries it out.
#pragma once

#include <optional>

#include "app/keyboard_handler.h"
#include "app/session.h"
#include "debugger/run_request.h"
#include "devices/set_one_keys.h"

// With no hotkey held this is six byte tests.
inline HotkeyCommand pending_hotkey()
{
    for (const Hotkey& hotkey : HOTKEYS)
        if (key_down[hotkey.key] && !*hotkey.latch)
            return hotkey.command;
    return HotkeyCommand::none;
}

// Carries the command out and sets its latch, so that it acts once per press. Returns why
// the run stops, if it does: F12, or Ctrl+C or the close button during a pause.
std::optional<RunResult> carry_out_hotkey(HotkeyCommand command, Session& session);

inline std::optional<RunResult> poll_hotkeys(Session& session) { return carry_out_hotkey(pending_hotkey(), session); }

// The files of F2 and F5, without a latch: a batch writes its results through these too.
void write_screenshot_file(const Session& session);
void save_snapshot_file(const Session& session);
