#include "app/pc_run_step.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "app/recorded_inputs.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/op_handlers.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/runaway.h"
#include "cpu/x86/frame_split.h"
#include "cpu/x86/interrupts.h"
#include "cpu/x86/pc_interface.h"
#include "devices/guest_clock.h"
#include "debugger/time_travel.h"
#include "debugger/instruction_stops.h"
#include "debugger/trace_file.h"
#include "cpu/engine/run_flags.h"

namespace {

using HostClock = std::chrono::steady_clock;

// What guest time a halted CPU has slept through (instruction time only).
std::uint64_t idle_instructions = 0;

// What a batch has executed, and why it got stuck if it did.
std::uint64_t executed_instructions = 0;
const char* stuck_reason = "";

HostClock::time_point pace_origin;
std::uint64_t pace_origin_count = 0;

constexpr auto LONGEST_PACING_SLEEP = std::chrono::milliseconds(10);

bool on_pc() { return machine_kind == MachineKind::pc && pc_board != nullptr; }

bool paced(const Session& session) { return session.cycles_per_ms != 0 && !session.is_batch(); }

// One instruction (at most n iterations of a REP), counted as the console's "trace"
// counts it; returns how many ran (a REP instruction's iterations add theirs).
std::int64_t step_one(std::int64_t n)
{
    // The engine stops before a breakpoint and outside the guest's code; so does a
    // single step.
    if (!breakpoints().empty()) {
        const std::uint32_t here = linear_address(cpu.CS, cpu.IP);
        if (here != passing_breakpoint && is_breakpoint(here)) {
            engine_stop = EngineStop::breakpoint;
            return 0;
        }
    }
    if (runaway_detector_on) {
        const std::uint32_t here = linear_address(cpu.CS, cpu.IP);
        if (here != passing_runaway && runaway_at(here)) {
            engine_stop = EngineStop::runaway;
            return 0;
        }
    }
    run_start_count = guest_instructions;
    run_start_budget = 0;
    step_iteration_limit = static_cast<std::uint64_t>(n);
    const std::uint64_t before = instruction_count;
    const std::uint8_t opcode = current_opcode();
    execute_instruction(opcode);
    ++instruction_count;
    ++opcode_counts[opcode];
    step_iteration_limit = UINT64_MAX;
    return static_cast<std::int64_t>(instruction_count - before);
}

constexpr std::int64_t LONGEST_BLOCK = MAX_BLOCK_INSTRUCTIONS;

// How far one stretch may go: about `allowed` instructions in whole blocks, or exactly
// that many when something is due that whole blocks could run past.
struct RunLimit {
    std::int64_t allowed;
    bool exact = false;
    bool one_instruction = false;

    // Something is due after `due` more instructions.
    void end_at(std::int64_t due)
    {
        if (due >= allowed + LONGEST_BLOCK - 1)
            return;  // even the longest block from the budget's end stops short of it
        allowed = std::min(allowed, due);
        exact = true;
    }
};

// Up to limit.allowed instructions through the engine; exact: no more (whole blocks
// that surely fit, single steps for the rest). Returns how many ran.
std::int64_t run_up_to(const RunLimit& limit)
{
    const std::int64_t n = limit.allowed;
    if (limit.one_instruction || (limit.exact && n < LONGEST_BLOCK))
        return step_one(n);
    const std::int64_t budget = limit.exact ? n - (LONGEST_BLOCK - 1) : n;
    run_start_count = guest_instructions;
    run_start_budget = budget;
    run_engine(budget);
    return budget - engine_budget;
}

// run_up_to, with the trace file's look before and after.
std::int64_t run_traced_up_to(const RunLimit& limit, bool traced)
{
    if (!traced)
        return run_up_to(limit);
    trace_before_step();
    const std::int64_t ran = run_up_to(limit);
    trace_after_step();
    return ran;
}

// Instructions until the PIT's next IRQ0 (or the Sound Blaster's interrupt). Under host
// time too, guest time is a function of the count until the next reading of the host:
// an interrupt is then taken at the same instruction by every run, replays included.
std::optional<std::int64_t> instructions_to_next_event()
{
    GuestClock& clock = pc_board->clock();
    const std::optional<std::uint64_t> tick = pc_board->next_event_tick();
    if (!tick)
        return std::nullopt;
    const std::uint64_t due = clock.instructions_at(*tick);
    if (due == UINT64_MAX)
        return std::nullopt;
    return due > guest_instructions ? static_cast<std::int64_t>(due - guest_instructions) : 1;
}

// A halted CPU until the next interrupt can come, at most `allowed` instructions' worth:
// under instruction time guest time moves on by them; under host time the host sleeps
// up to a millisecond, until the next timer event if it is sooner. Returns the budget
// spent: all of it, so that the run loop attends to the host's events next.
std::int64_t sleep_halted(std::int64_t allowed)
{
    GuestClock& clock = pc_board->clock();
    if (clock.counts_instructions()) {
        idle_instructions += static_cast<std::uint64_t>(allowed);
        return allowed;
    }
    // A replay's sleep ends at the next reading the forward run took.
    if (replaying_inputs()) {
        if (!replay_at_full_speed)
            std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(
                std::chrono::nanoseconds(recorded_sleep_ns()), LONGEST_PACING_SLEEP));
        return allowed;
    }
    auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(1));
    if (const std::optional<std::uint64_t> tick = pc_board->next_event_tick()) {
        const std::uint64_t now = clock.now();
        const std::uint64_t ahead = *tick > now ? *tick - now : 0;
        wait = std::min(wait, std::chrono::nanoseconds(scale_up(ahead, 1000000000, PIT_HZ)));
    }
    std::this_thread::sleep_for(wait);
    return allowed;
}

// Under -c the guest never runs ahead of real time: the host sleeps off a lead of a
// millisecond or more.
void pace_to_real_time(std::uint32_t cycles_per_ms)
{
    const std::uint64_t guest_ms = (guest_instructions - pace_origin_count) / cycles_per_ms;
    const auto lead = std::chrono::milliseconds(guest_ms) - (HostClock::now() - pace_origin);
    if (lead >= std::chrono::milliseconds(1))
        std::this_thread::sleep_for(std::min<HostClock::duration>(lead, LONGEST_PACING_SLEEP));
}

// Where a batch would wait for ever, the reason; null when the guest can go on.
const char* batch_hang(bool event_to_come)
{
    if (!cpu_halted)
        return nullptr;
    if (cpu_waits_for_key)
        return "attente d'une touche";
    if (cpu.IF == 0)
        return "CPU arrete, interruptions masquees";
    if (!event_to_come && !pc_board->pending_interrupt())
        return "CPU arrete, aucune interruption a venir";
    return nullptr;
}

// The beam's last vertical retrace start, noted with the instruction count at which guest
// time reached it (in the stretch that has just run, or at its end when the CPU slept).
void note_last_retrace(std::uint64_t stretch_start, bool executed)
{
    GuestClock& clock = pc_board->clock();
    const std::uint64_t now = clock.now();
    const std::optional<Vga::Retrace> last = pc_board->vga().last_retrace(now);
    if (!last)
        return;
    const std::uint64_t reached = std::clamp(clock.instructions_at(last->tick), executed ? stretch_start : guest_instructions,
                                             guest_instructions);
    note_retrace(last->frame, reached - std::min(reached, idle_instructions));
}

}  // namespace

void restart_guest_time()
{
    guest_instructions = 0;
    idle_instructions = 0;
}

GuestTimeCounts guest_time_counts() { return {guest_instructions, idle_instructions}; }

void return_to_guest_time(const GuestTimeCounts& counts)
{
    guest_instructions = counts.instructions;
    idle_instructions = counts.idle;
}

void begin_guest_run()
{
    guest_instructions = std::max(guest_instructions, instruction_count + idle_instructions);
    pace_origin = HostClock::now();
    pace_origin_count = guest_instructions;
}

void take_due_interrupt()
{
    if (!on_pc())
        return;
    pc_board->clock().set_instructions(guest_instructions);
    attend_to_interrupts();
}

const char* batch_stuck_reason() { return stuck_reason; }

std::uint64_t batch_instructions_executed() { return executed_instructions; }

std::optional<RunResult> run_guest_for(const Session& session, std::int64_t budget, RunSpan span)
{
    const std::uint64_t batch_instructions = session.batch_instructions;
    if (session.is_batch() && executed_instructions >= batch_instructions)
        return RunResult::batch_done;
    RunLimit limit{budget, span != RunSpan::about, span == RunSpan::one_instruction};
    // One instruction is not cut for pacing (a REP runs whole unless an event is due).
    if (paced(session) && span != RunSpan::one_instruction)
        limit.allowed = std::min<std::int64_t>(limit.allowed, session.cycles_per_ms);
    if (session.is_batch())
        limit.end_at(static_cast<std::int64_t>(batch_instructions - executed_instructions));
    if (run_ends_at_guest_instruction && *run_ends_at_guest_instruction > guest_instructions)
        limit.end_at(static_cast<std::int64_t>(*run_ends_at_guest_instruction - guest_instructions));
    // The console's stops and a trace file look at each instruction before it runs.
    const bool traced = trace_file_open();
    if (instruction_stops_set() || traced)
        limit.end_at(1);
    std::int64_t ran = 0;    // of the budget
    std::int64_t timed = 0;  // of guest time: a halted CPU's sleep under host time is none
    bool executed = true;
    if (on_pc()) {
        pc_board->clock().set_instructions(guest_instructions);
        take_inputs_due();
        // A replayed stretch ends where the next recorded input came.
        if (const std::optional<std::uint64_t> input = next_input_at(); input && *input > guest_instructions)
            limit.end_at(static_cast<std::int64_t>(*input - guest_instructions));
        // With a request waiting for IF, one block at a time: blocks end at every
        // instruction that may set IF (STI, POPF, IRET, INT), so that it comes in right
        // after it, as between two single steps.
        if (attend_to_interrupts())
            limit.allowed = 1;
        // A stop on the IRQ just taken leaves the handler's first instruction to run.
        if (irq_vector_just_taken) [[unlikely]] {
            const int irq = *irq_vector_just_taken - pc_board->pic().vector_base();
            irq_vector_just_taken.reset();
            if (irq_stops_set() && irq_stop_met(irq)) {
                engine_stop = EngineStop::irq;
                limit.allowed = 0;
            }
        }
        const std::optional<std::int64_t> event = instructions_to_next_event();
        if (event)
            limit.end_at(*event);
        if (session.is_batch()) {
            if (const char* reason = batch_hang(event.has_value())) {
                stuck_reason = reason;
                return RunResult::batch_stuck;
            }
        }
        if (limit.allowed == 0) {
            executed = false;
        } else if (cpu_halted) {
            // A batch's halted CPU goes straight to its next interrupt.
            if (session.is_batch() && event)
                limit.allowed = std::max(limit.allowed, *event);
            ran = sleep_halted(limit.allowed);
            timed = pc_board->clock().counts_instructions() ? ran : 0;
            if (frame_split_on)
                note_halted_sleep(static_cast<std::uint64_t>(timed));
            executed = false;
        } else {
            ran = timed = run_traced_up_to(limit, traced);
        }
    } else {
        ran = timed = run_traced_up_to(limit, traced);
    }
    if (executed)
        executed_instructions += static_cast<std::uint64_t>(ran);
    const std::uint64_t stretch_start = guest_instructions;
    guest_instructions += static_cast<std::uint64_t>(timed);
    // Between stretches too (a snapshot, the console) the devices read the time it is.
    if (on_pc()) {
        pc_board->clock().set_instructions(guest_instructions);
        inputs_recorded_to_here();
        note_last_retrace(stretch_start, executed);
    }
    // The console's "t" between runs sees guest time where the run left it.
    run_start_count = guest_instructions;
    run_start_budget = 0;
    if (paced(session))
        pace_to_real_time(session.cycles_per_ms);
    engine_budget = budget - ran;
    return std::nullopt;
}
