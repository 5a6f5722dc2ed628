// Interrupts of the -x machine between engine runs: the PIC's requests are taken on the
// register file at block boundaries, HLT waits for them, and a port access inside a run
// tells guest time the instruction it happens at.
#pragma once

#include <cstdint>
#include <optional>

#include "cpu/engine/pc_state.h"
#include "cpu/engine/op_handlers.h"

// The CPU takes interrupt `vector` at CS:IP of the register file, as between two
// instructions: FLAGS, CS and IP pushed, IF and TF cleared, CS:IP from the vector table.
void take_interrupt(std::uint8_t vector);

// cpu_halted (extended_state.h) is set by HLT and by a BIOS call that waits for a key;
// taking an interrupt clears it.

// Brings the PC's devices up to guest time and, with IF set, takes the interrupt the PIC
// has pending. Returns whether one is pending that IF holds off.
bool attend_to_interrupts();

// The vector of the IRQ that attend_to_interrupts took, until the run step that looks at
// it for the debugger's stop on the entry into an IRQ's handler takes it away.
inline std::optional<std::uint8_t> irq_vector_just_taken;

// Guest time inside an engine run. The run loop records the instruction count and the
// budget each run starts with; a port access then sets the clock to its own instruction
// (blocks completed so far, plus its index in its block), not to the start of the run.
inline std::uint64_t run_start_count = 0;
inline std::int64_t run_start_budget = 0;
void clock_to_instruction(const Op& op);
// The guest instructions before op: the count clock_to_instruction gives the clock.
std::uint64_t guest_instruction_at(const Op& op);

// A single step's REP runs at most this many iterations (the run loop's exact steps set
// it; the console's "t" runs a REP whole).
inline std::uint64_t step_iteration_limit = UINT64_MAX;
