#include "frontend/run_loop.h"

#include "frontend/console.h"
#include "frontend/guest_run.h"
#include "frontend/program_values.h"
#include "frontend/host_events.h"
#include "platform/run_flags.h"
#include "machine/run_stats.h"
#include "frontend/shutdown.h"
#include "frontend/text_screen.h"
#include "host/input/keyboard_handler.h"
#include "machine/execute.h"
#include "machine/memory.h"
#include "machine/op_handlers.h"
#include "platform/clock.h"

namespace {

HostState shown_state = HostState::debugger;

// free_run changes only at the console, so each kind of run has its own loop. The engine
// runs whole decoded blocks until its budget of instructions is spent (then the hotkeys
// and the host's events are attended to, see host_events.h) or the run stops; then the
// stop checks, as after every instruction. An unknown instruction has cleared
// run_active by then.
// A run that starts with the end already asked for (a RET traced at the console) runs
// one instruction, as every instruction is followed by the stop checks.
void run_single_instruction()
{
    const std::uint8_t opcode = current_opcode();
    execute_instruction(opcode);
    ++instruction_count;
    ++opcode_counts[opcode];
}

template <bool ToTarget>
void run_steps()
{
    if (stop_request) {
        run_single_instruction();
        end_sequence();
    }
    std::int64_t budget = instructions_until_attention;
    for (;;) {
        run_guest(budget);
        if (engine_budget <= 0)
            attend_to_host();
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
        budget = engine_budget > 0 ? engine_budget : instructions_until_attention;
    }
}

void begin_run(std::uint32_t stop_ip)
{
    // Memory may have changed at the console, and a run to an offset splits blocks there.
    forget_decoded_code();
    begin_guest_run();
    set_engine_stop_ip(stop_ip);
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
        // A batch run has no console: a stop ends it.
        if (batch_instructions != 0)
            end_sequence();
        // A free run stopped by an unknown instruction still has the handler in.
        if (keyboard_handler_installed)
            remove_keyboard_handler();
        sync_engine_counts();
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
    begin_run(NO_STOP_IP);
}

void start_run_to_target()
{
    begin_run(run_target);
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
