#include "app/run_loop.h"

#include <algorithm>

#include "app/frame_run.h"
#include "app/pc_run_step.h"
#include "app/host_events.h"
#include "app/keyboard_capture.h"
#include "app/run_attention.h"
#include "app/text_screen.h"
#include "app/time_travel_run.h"
#include "debugger/instruction_stops.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/op_handlers.h"
#include "cpu/engine/run_stats.h"
#include "host/backend.h"
#include "host/clock.h"
#include "cpu/engine/run_flags.h"

namespace {

void execute_one_instruction()
{
    const std::uint8_t opcode = current_opcode();
    execute_instruction(opcode);
    ++instruction_count;
    ++opcode_counts[opcode];
}

std::uint64_t instructions_run()
{
    sync_engine_counts();
    return instruction_count;
}

// The instruction at CS:IP is on a breakpoint (single instructions are not split out of
// blocks, so this is asked before each one).
bool at_breakpoint() { return !breakpoints().empty() && is_breakpoint(linear_address(cpu.CS, cpu.IP)); }

void begin_run(const Session& session, const RunRequest& request)
{
    free_run = request.kind == RunKind::free ? 1 : 0;
    if (free_run) {
        install_keyboard_handler_once();
        messages_on = 0;
    }
    // Memory may have changed at the console, and a run to an offset splits blocks there.
    forget_decoded_code();
    begin_guest_run();
    if (request.kind == RunKind::frame)
        begin_frame_run();
    if (request.kind == RunKind::to_target)
        set_engine_stop_ip(request.target);
    else if (request.kind == RunKind::proceed)
        set_engine_stop_ip(request.goal.ip);
    else
        set_engine_stop_ip(NO_STOP_IP);
    mark_watched_bytes();
    clear_engine_stop();
    const std::uint32_t here = linear_address(cpu.CS, cpu.IP);
    passing_breakpoint = is_breakpoint(here) ? here : NO_LINEAR;
    arm_instruction_stops();
    run_active = 1;
    show_host_state(HostState::running);
    start_run_attention(clock_ms(), session.frame_skip);
}

bool goal_reached(const RunRequest& request, std::uint32_t remaining)
{
    switch (request.kind) {
    case RunKind::to_target: return cpu.IP == request.target;
    case RunKind::count: return remaining == 0;
    case RunKind::proceed: return proceed_goal_reached(request.goal, cpu.CS, cpu.IP, cpu.SP);
    case RunKind::frame: return frame_goal_reached();
    case RunKind::free:
    case RunKind::back: return false;  // travel_back runs counts
    }
    return false;
}

RunResult stop_at_goal(RunKind kind)
{
    switch (kind) {
    case RunKind::count: return RunResult::count_done;
    case RunKind::proceed: return RunResult::proceed_done;
    case RunKind::frame: return RunResult::frame_reached;
    default: return RunResult::target_reached;
    }
}

// The engine runs whole decoded blocks until its budget of instructions is spent (then
// the hotkeys and the host's events are attended to, see run_attention.h) or the run
// stops; then the stop checks, as after every instruction. An unknown instruction has
// cleared run_active by then.
RunResult run_steps(Session& session, const RunRequest& request)
{
    std::uint32_t remaining = request.count;
    bool first = true;
    std::int64_t budget = instructions_until_attention;
    for (;;) {
        if (request.kind != RunKind::count) {
            run_guest_for(session, budget);
        } else if (remaining > MAX_BLOCK_INSTRUCTIONS) {
            // A "count" runs whole blocks while they cannot overshoot, then single
            // instructions, so that it ends exactly.
            const std::uint64_t before = instructions_run();
            run_guest_for(session, std::min<std::int64_t>(budget, remaining - (MAX_BLOCK_INSTRUCTIONS - 1)));
            remaining -= static_cast<std::uint32_t>(instructions_run() - before);
        } else if (!first && at_breakpoint()) {
            engine_stop = EngineStop::breakpoint;
        } else {
            execute_one_instruction();
            --remaining;
            engine_budget = 0;  // attended to after each single instruction
        }
        first = false;
        passing_breakpoint = NO_LINEAR;
        std::optional<RunResult> host_stop;
        if (engine_budget <= 0)
            host_stop = attend_to_host(session);
        if (stop_request || host_stop == RunResult::session_end)
            return RunResult::session_end;
        if (host_stop) {
            stop_run_to_console();
            return *host_stop;
        }
        const bool at_goal = goal_reached(request, remaining);
        if (at_goal)
            stop_run_to_console();
        if (engine_stop == EngineStop::breakpoint || engine_stop == EngineStop::watch) {
            stop_run_to_console();
            return engine_stop == EngineStop::breakpoint ? RunResult::breakpoint : RunResult::watch;
        }
        if (!run_active)
            return at_goal ? stop_at_goal(request.kind) : RunResult::instruction_stop;
        if (!at_goal && instruction_stops_set() && instruction_stop_met()) {
            stop_run_to_console();
            return RunResult::stop_condition;
        }
        budget = engine_budget > 0 ? engine_budget : instructions_until_attention;
    }
}

}  // namespace

RunResult run_guest(Session& session, const RunRequest& request)
{
    if (request.kind == RunKind::back)
        return travel_back(session, request.back_to, request.note_writes);
    begin_run(session, request);
    // A run that starts with the end already asked for (a RET traced at the console) runs
    // one instruction, as every instruction is followed by the stop checks.
    RunResult stop = RunResult::session_end;
    if (stop_request)
        execute_one_instruction();
    else
        stop = run_steps(session, request);
    // A free run stopped by an unknown instruction still has the handler in.
    if (keyboard_handler_installed)
        remove_keyboard_handler();
    sync_engine_counts();
    if (request.kind == RunKind::frame)
        end_frame_run(stop == RunResult::frame_reached);
    return stop;
}

void stop_run_to_console()
{
    if (keyboard_handler_installed)
        remove_keyboard_handler();
    switch_to_text_mode();
    messages_on = 1;
    run_active = 0;
}
