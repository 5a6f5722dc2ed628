// What a run step does beyond the engine: the PC (-x) between blocks (its devices
// brought up to guest time, interrupts taken, HLT's wait), guest time under -c and its
// pacing to real time, and the end of a batch run.
//
// Guest time is looked at only here, at block boundaries, and at port accesses: nothing
// is added to the instructions themselves. When a timed event (the PIT's next IRQ0, the
// end of a batch) falls within the budget, the run ends exactly there: whole blocks
// while they surely fit, then single instructions.
#pragma once

#include <cstdint>
#include <optional>

#include "app/session.h"
#include "debugger/run_request.h"

// The instructions the guest has run (REP iterations included) and, under -c, the
// instructions' worth of guest time a halted CPU slept through: guest time under -c is
// this count over cycles_per_ms. It never goes back.
inline std::uint64_t guest_instructions = 0;

// A run that ends at a moment of guest time: the value of guest_instructions it ends at,
// exactly (under -c only; under host time the run loop looks at the clock).
inline std::optional<std::uint64_t> run_ends_at_guest_instruction;

// The machine starts afresh (going back in time): guest time back to 0.
void restart_guest_time();

// Guest time's counts as a checkpoint keeps them, and the return to them (going back).
struct GuestTimeCounts {
    std::uint64_t instructions = 0;  // guest_instructions
    std::uint64_t idle = 0;          // of them, a halted CPU's sleep
};
GuestTimeCounts guest_time_counts();
void return_to_guest_time(const GuestTimeCounts& counts);

// At the start of each run, with the counts exact: instructions traced at the console
// join guest time, and pacing starts again from now.
void begin_guest_run();

// How far a stretch may go past its budget: about it (whole blocks), exactly it, or one
// instruction (a REP's iterations up to the budget), as "trace" runs.
enum class RunSpan { about, exactly, one_instruction };

// The run loop's call in place of run_engine(budget): one stretch of the guest of at most
// budget instructions, which may end early (an interrupt taken, a timed event due, the
// run stopped; EngineStop::irq when it took an IRQ the debugger stops at, CS:IP then at
// its handler's first instruction). As run_engine, it leaves in engine_budget what is
// left of budget.
// Every span takes interrupts at the same instructions: a timed event ends a stretch
// exactly where it falls due, and interrupts are taken only between stretches.
//
// A batch counts executed instructions only: a halted CPU's sleep moves guest time on
// but not K. It ends (batch_done) once K have run, and (batch_stuck) where a PC would
// wait for ever: halted with interrupts disabled, halted with no interrupt to come, or in
// the BIOS's wait for a key, since a batch has no keyboard.
std::optional<RunResult> run_guest_for(const Session& session, std::int64_t budget, RunSpan span = RunSpan::about);

// The interrupt due now taken, as a stretch takes it before its first instruction.
void take_due_interrupt();

// Why a batch got stuck, for its summary line.
const char* batch_stuck_reason();

// The instructions a batch has executed so far.
std::uint64_t batch_instructions_executed();

// Guest time without -c in a batch: a batch never waits on the host's clock.
constexpr std::uint32_t BATCH_INSTRUCTIONS_PER_MS = 20000;
