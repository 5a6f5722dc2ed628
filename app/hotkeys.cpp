#include "app/hotkeys.h"

#include "app/file_names.h"
#include "app/host_events.h"
#include "app/program_values.h"
#include "app/screenshot.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/x86/start.h"
#include "cpu/engine/snapshot.h"
#include "host/backend.h"
#include "devices/key_slot.h"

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

}  // namespace

// The guest's memory stays as it is, and CX is not given the file size again.
void reset_guest()
{
    if (machine_kind == MachineKind::pc)
        reset_pc_registers();
    else
        cpu_reset();
    set_latch(reset_latch);
}

// The guest does not run and the picture is not touched until the keyboard handler
// clears the latch at a release made while P is up. The waits read key_down and the
// latch afresh on every pass; Ctrl+C and the close button leave the pause to be
// handled at once.
HotkeyResult pause_guest()
{
    show_host_state(HostState::paused);
    while (key_down[set_one::p] && !end_asked())
        wait_for_host_events();
    set_latch(pause_latch);
    while (pause_latch && !end_asked())
        wait_for_host_events();
    set_latch(pause_latch);
    show_host_state(HostState::running);
    if (end_asked() && service_host_events() == HostEvents::interrupted)
        return HotkeyResult::interrupted;
    return HotkeyResult::acted;
}

void take_screenshot()
{
    derived_name = with_extension(program_name, ".bmp");
    write_screenshot(derived_name);
    set_latch(screenshot_latch);
}

void load_guest_snapshot()
{
    derived_name = with_extension(program_name, ".zmb");
    load_snapshot(derived_name);
    set_latch(load_latch);
}

void save_guest_snapshot()
{
    derived_name = with_extension(program_name, ".zmb");
    save_snapshot(derived_name);
    set_latch(save_latch);
}

// The latch is set before the run loop takes the handler out: F12 is still held then, so
// its release is not seen and the first F12 press of the next free run does nothing.
void break_to_console() { set_latch(break_latch); }
