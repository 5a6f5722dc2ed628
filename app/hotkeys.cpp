#include "app/hotkeys.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/display_modes.h"
#include "app/host_events.h"
#include "app/screenshot.h"
#include "app/startup.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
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

// Without -x the guest's memory stays as it is, and CX is not given the file size again.
// With -x the whole PC starts again as at start-up: the guest's bytes reloaded into a
// cleared megabyte, the vectors, the ROM, the BIOS data and the devices as the BIOS
// leaves them, text mode.
void reset_guest(const Session& session)
{
    history_replayable = false;
    if (machine_kind != MachineKind::pc) {
        cpu_reset();
        return;
    }
    place_program(session);
    forget_decoded_code();
    reset_pc_registers();
    enter_text_mode();
}

// The guest does not run and the picture is not touched until the keyboard handler
// clears the latch at a release made while P is up. The waits read key_down and the
// latch afresh on every pass; Ctrl+C and the close button leave the pause to be
// handled at once.
std::optional<RunResult> pause_guest()
{
    show_host_state(HostState::paused);
    while (key_down[set_one::p] && !end_asked())
        wait_for_host_events();
    set_latch(pause_latch);
    while (pause_latch && !end_asked())
        wait_for_host_events();
    // The press that resumed has been released: the next press pauses again.
    drop_latches_of_keys_up();
    show_host_state(HostState::running);
    if (!end_asked())
        return std::nullopt;
    return service_host_events();
}

// Under -x a hotkey's file tells what it did: a line on the console (a line of its own in
// a raw terminal too) and the window's title. Without -x they stay silent.
void tell(const Session& session, const char* what, std::string_view extension)
{
    if (machine_kind != MachineKind::pc)
        return;
    const std::string text = std::string(what) + " : " + session.file_beside(extension);
    std::printf("\r%s\r\n", text.c_str());
    std::fflush(stdout);
    host_backend().show_notice(text);
}

const char* snapshot_load_text(SnapshotLoad outcome)
{
    switch (outcome) {
    case SnapshotLoad::loaded: return "Instantane charge";
    case SnapshotLoad::missing: return "Instantane absent";
    case SnapshotLoad::not_a_snapshot: return "Instantane refuse (taille inconnue)";
    case SnapshotLoad::without_pc_block: return "Instantane refuse (machine sans -x)";
    case SnapshotLoad::pc_block_without_x: return "Instantane refuse (machine -x)";
    case SnapshotLoad::unreadable_pc_block: return "Instantane refuse (bloc -x illisible)";
    }
    return "";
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
        reset_guest(session);
        set_latch(reset_latch);
        break;
    case HotkeyCommand::pause:
        return pause_guest();
    case HotkeyCommand::screenshot:
        write_screenshot_file(session);
        tell(session, "Capture enregistree", ".bmp");
        set_latch(screenshot_latch);
        break;
    case HotkeyCommand::load_snapshot:
        tell(session, snapshot_load_text(load_snapshot(session.file_beside(".zmb"))), ".zmb");
        history_replayable = false;
        set_latch(load_latch);
        break;
    case HotkeyCommand::save_snapshot:
        save_snapshot_file(session);
        tell(session, "Instantane enregistre", ".zmb");
        set_latch(save_latch);
        break;
    case HotkeyCommand::break_to_console:
        // The latch is set before the run loop takes the handler out: F12 is still held
        // then, and its release is not seen; the next free run drops it again.
        set_latch(break_latch);
        return RunResult::break_key;
    }
    return std::nullopt;
}
