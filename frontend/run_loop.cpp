#include "frontend/run_loop.h"

#include "frontend/console.h"
#include "frontend/host_events.h"
#include "frontend/hotkeys.h"
#include "frontend/run_flags.h"
#include "frontend/run_stats.h"
#include "frontend/shutdown.h"
#include "frontend/text_screen.h"
#include "host/input/keyboard_handler.h"
#include "machine/execute.h"
#include "machine/memory.h"
#include "platform/clock.h"

namespace {

HostState shown_state = HostState::debugger;

// One guest instruction, the hotkeys, the host's events, then the stop checks. This is
// the emulator's inner loop: it allocates nothing and prints nothing unless a hotkey
// acts or the run stops.
inline void run_step()
{
    const std::uint8_t opcode = current_opcode();
    execute_instruction(opcode);
    ++instruction_count;
    ++opcode_counts[opcode];
    poll_hotkeys();
    test_host_events();
    if (stop_request)
        end_sequence();
    if (free_run)
        return;
    if (cpu.IP == run_target) {
        run_active = 0;
        messages_on = 1;
        switch_to_text_mode();
    }
}

void begin_run()
{
    run_active = 1;
    show_host_state(HostState::running);
    start_run_clock(clock_ms());
}

}  // namespace

void main_loop()
{
    for (;;) {
        while (run_active)
            run_step();
        // A free run stopped by an unknown instruction still has the handler in.
        if (keyboard_handler_installed)
            remove_keyboard_handler();
        console_step();
    }
}

void start_free_run()
{
    if (!keyboard_handler_installed) {
        install_keyboard_handler();
        keyboard_handler_installed = 1;
        host_backend().capture_keys(true);
    }
    free_run = 1;
    messages_on = 0;
    begin_run();
}

void start_run_to_target()
{
    begin_run();
}

void remove_keyboard_handler()
{
    restore_keyboard_handler();
    keyboard_handler_installed = 0;
    host_backend().capture_keys(false);
}

void stop_run_to_console()
{
    if (keyboard_handler_installed)
        remove_keyboard_handler();
    switch_to_text_mode();
    messages_on = 1;
    run_active = 0;
}

void show_host_state(HostState state)
{
    if (state == shown_state)
        return;
    shown_state = state;
    host_backend().set_state(state);
}
