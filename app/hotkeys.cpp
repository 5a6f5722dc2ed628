#include "app/hotkeys.h"

#include "app/host_events.h"
#include "app/screenshot.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/snapshot.h"
#include "cpu/x86/start.h"
#include "devices/key_slot.h"
#include "debugger/time_travel.h"
#include "host/backend.h"

namespace {

// The program writes a latch with interrupts held off, so that a key release is handled
// wholly before or wholly after the write.
void set_latch(volatile std::int32_t& latch)
{
    disable_interrupts();
    latch = 1;
    enable_interrupts();
}

bool end_asked() { return interrupt_requested != 0 || quit_requested != 0; }

// The guest's memory stays as it is, and CX is not given the file size again.
void reset_guest()
{
    history_replayable = false;
    if (machine_kind == MachineKind::pc)
        reset_pc_registers();
    else
        cpu_reset();
}

// The guest does not run and the picture is not touched until the keyboard handler
// clears the latch at a release made while P is up. The waits read key_down and the
// latch afresh on every pass; Ctrl+C and the close button leave the pause to be
// handled at once.
std::optional<RunResult> pause_guest()
{
    show_host_state(HostState::paused);
    while (key_down[KEY_P] && !end_asked())
        wait_for_host_events();
    set_latch(pause_latch);
    while (pause_latch && !end_asked())
        wait_for_host_events();
    set_latch(pause_latch);
    show_host_state(HostState::running);
    if (!end_asked())
        return std::nullopt;
    return service_host_events();
}

}  // namespace

void write_screenshot_file(const Session& session) { write_screenshot(session.file_beside(".bmp")); }

void save_snapshot_file(const Session& session) { save_snapshot(session.file_beside(".zmb")); }

std::optional<RunResult> carry_out_hotkey(HotkeyCommand command, Session& session)
{
    switch (command) {
    case HotkeyCommand::none:
        break;
    case HotkeyCommand::reset:
        reset_guest();
        set_latch(reset_latch);
        break;
    case HotkeyCommand::pause:
        return pause_guest();
    case HotkeyCommand::screenshot:
        write_screenshot_file(session);
        set_latch(screenshot_latch);
        break;
    case HotkeyCommand::load_snapshot:
        load_snapshot(session.file_beside(".zmb"));
        history_replayable = false;
        set_latch(load_latch);
        break;
    case HotkeyCommand::save_snapshot:
        save_snapshot_file(session);
        set_latch(save_latch);
        break;
    case HotkeyCommand::break_to_console:
        // The latch is set before the run loop takes the handler out: F12 is still held
        // then, so its release is not seen and the first F12 press of the next free run
        // does nothing.
        set_latch(break_latch);
        return RunResult::break_key;
    }
    return std::nullopt;
}
