#include "frontend/run_loop.h"

#include "frontend/console.h"
#include "frontend/host_events.h"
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

// One guest instruction and its counts. The run steps are the emulator's inner loop:
// they allocate nothing and print nothing unless a hotkey acts or the run stops.
inline void execute_one_instruction()
{
    const std::uint8_t opcode = current_opcode();
    execute_instruction(opcode);
    ++instruction_count;
    ++opcode_counts[opcode];
}

// free_run changes only at the console, so each kind of run has its own loop. After
// each instruction: the hotkeys and the host's events (see host_events.h), then the stop
// checks. An unknown instruction has cleared run_active by then.
template <bool ToTarget>
void run_steps()
{
    for (;;) {
        execute_one_instruction();
        test_host_attention();
        if (stop_request)
            end_sequence();
        if constexpr (ToTarget) {
            if (cpu.IP == run_target) {
                run_active = 0;
                messages_on = 1;
                switch_to_text_mode();
            }
        }
        if (!run_active)
            return;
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
        if (run_active) {
            if (free_run)
                run_steps<false>();
            else
                run_steps<true>();
        }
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
