#include "app/run_loop.h"

#include <algorithm>

#include "app/display_modes.h"
#include "app/frame_run.h"
#include "app/pc_run_step.h"
#include "app/host_events.h"
#include "app/keyboard_capture.h"
#include "app/keyboard_handler.h"
#include "app/run_attention.h"
#include "app/text_screen.h"
#include "app/time_checkpoints.h"
#include "app/time_travel_run.h"
#include "debugger/instruction_stops.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/op_handlers.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/runaway.h"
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

// Under -x the keys typed during "p", "r" and "c" are the guest's, as in a free run (the
// terminal is raw while they run; no hotkey acts).
bool keys_for_guest(const RunRequest& request)
{
    return machine_kind == MachineKind::pc && request.kind != RunKind::free && request.kind != RunKind::trace;
}

// Without -x the console is in text mode: a free run shows the guest's picture again in
// the mode the guest was in when the last run stopped (the picture is kept).
AdapterMode mode_at_stop = AdapterMode::text;

void show_guest_picture_again()
{
    if (machine_kind != MachineKind::pc && mode_at_stop == AdapterMode::graphics &&
        adapter_mode() != AdapterMode::graphics)
        resume_graphics_mode();
}

void begin_run(const Session& session, const RunRequest& request)
{
    if (request.kind == RunKind::free)
        show_guest_picture_again();
    if (keys_for_guest(request))
        host_backend().capture_keys(true);
    free_run = request.kind == RunKind::free ? 1 : 0;
    if (free_run) {
        install_keyboard_handler_once();
        start_with_keys_up();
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
    passing_runaway = here;
    arm_instruction_stops(request.kind == RunKind::trace);
    run_active = 1;
    // A trace leaves the console in view.
    if (request.kind != RunKind::trace)
        show_host_state(HostState::running);
    start_run_attention(clock_ms(), session.frame_skip);
}

// More iterations than a REP with a 32-bit count can have.
constexpr std::int64_t LONGEST_REP = std::int64_t{1} << 33;

// What a stretch of the run did toward its goal.
struct Progress {
    std::uint32_t remaining;  // "count": instructions still to run
    bool traced = false;      // "trace": the instruction has run
    bool first = true;        // no stretch has run yet
};

bool goal_reached(const RunRequest& request, const Progress& progress)
{
    switch (request.kind) {
    case RunKind::to_target: return cpu.IP == request.target;
    case RunKind::count: return progress.remaining == 0;
    case RunKind::trace: return progress.traced;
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
    case RunKind::count:
    case RunKind::trace: return RunResult::count_done;
    case RunKind::proceed: return RunResult::proceed_done;
    case RunKind::frame: return RunResult::frame_reached;
    default: return RunResult::target_reached;
    }
}

// A trace is a step at the console, not a run that comes back to it: the screen and the
// messages stay as they are.
void leave_run(const RunRequest& request)
{
    if (request.kind == RunKind::trace)
        run_active = 0;
    else
        stop_run_to_console();
}

// One stretch toward the goal: a "count" never runs past its last instruction, a "trace"
// runs one instruction; guest time and interrupts are the same whichever runs.
// A run that starts in a REP a watch stopped first finishes it (up to a timed event),
// without stopping again for its writes.
std::optional<RunResult> run_stretch(Session& session, const RunRequest& request, std::int64_t budget,
                                     Progress& progress)
{
    const bool finish_rep = progress.first && unfinished_watch_stop == linear_address(cpu.CS, cpu.IP);
    progress.first = false;
    unfinished_watch_stop = NO_LINEAR;
    if (!finish_rep && request.kind != RunKind::count && request.kind != RunKind::trace)
        return run_guest_for(session, budget);
    const std::uint64_t before = instructions_run();
    // One instruction runs its REP whole, up to the next timed event (or the count's end).
    const std::int64_t whole = request.kind == RunKind::count ? progress.remaining : LONGEST_REP;
    watch_stops_muted = finish_rep;
    const std::optional<RunResult> end =
        finish_rep || request.kind == RunKind::trace
            ? run_guest_for(session, whole, RunSpan::one_instruction)
            : run_guest_for(session, std::min<std::int64_t>(budget, progress.remaining), RunSpan::exactly);
    watch_stops_muted = false;
    const std::uint64_t ran = instructions_run() - before;
    progress.remaining -= static_cast<std::uint32_t>(std::min<std::uint64_t>(ran, progress.remaining));
    progress.traced = ran != 0;
    return end;
}

// The engine runs whole decoded blocks until its budget of instructions is spent (then
// the hotkeys and the host's events are attended to, see run_attention.h) or the run
// stops; then the stop checks, as after every instruction. An unknown instruction has
// cleared run_active by then.
RunResult run_steps(Session& session, const RunRequest& request)
{
    Progress progress{request.count};
    std::int64_t budget = instructions_until_attention;
    for (;;) {
        if (const std::optional<RunResult> end = run_stretch(session, request, budget, progress))
            return *end;
        if (guest_instructions >= next_checkpoint_at)
            take_checkpoint();
        passing_breakpoint = NO_LINEAR;
        passing_runaway = NO_LINEAR;
        std::optional<RunResult> host_stop;
        if (engine_budget <= 0)
            host_stop = attend_to_host(session);
        // A traced RET that ends the guest comes back to the console like any trace:
        // the next command ends the session.
        if (stop_request && request.kind == RunKind::trace && !host_stop) {
            leave_run(request);
            return RunResult::count_done;
        }
        if (stop_request || host_stop == RunResult::session_end)
            return RunResult::session_end;
        if (host_stop) {
            leave_run(request);
            return *host_stop;
        }
        const bool at_goal = goal_reached(request, progress);
        if (at_goal)
            leave_run(request);
        if (engine_stop != EngineStop::none) {
            if (engine_stop == EngineStop::runaway)
                note_runaway_stop();
            leave_run(request);
            switch (engine_stop) {
            case EngineStop::breakpoint: return RunResult::breakpoint;
            case EngineStop::watch: return RunResult::watch;
            default: return RunResult::stop_condition;
            }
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
    if (request.kind == RunKind::back && request.to_last_stop)
        return travel_to_last_stop(session);
    if (request.kind == RunKind::back)
        return travel_back(session, request.back_to, request.note_writes_of);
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
    if (keys_for_guest(request))
        host_backend().capture_keys(false);
    sync_engine_counts();
    if (request.kind == RunKind::frame)
        end_frame_run(stop == RunResult::frame_reached);
    return stop;
}

void stop_run_to_console()
{
    if (keyboard_handler_installed)
        remove_keyboard_handler();
    // The PC's adapter is the guest's: the console leaves its mode as the guest set it.
    if (machine_kind != MachineKind::pc) {
        mode_at_stop = adapter_mode();
        switch_to_text_mode();
    }
    messages_on = 1;
    run_active = 0;
}
