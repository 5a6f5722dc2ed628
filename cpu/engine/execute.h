// The engine's entries: runs of decoded blocks for the run loop, and one instruction at
// a time for the console and the tests.
#pragma once

#include <cstdint>

// The most instructions a decoded block holds: long enough for an intro's inner loop,
// short enough that a hotkey is seen soon.
constexpr unsigned MAX_BLOCK_INSTRUCTIONS = 32;

// Executes the one instruction whose opcode the caller read at CS:IP (IP still on it),
// decoded afresh from guest memory, with the register file in and out. The caller counts it.
void execute_instruction(std::uint8_t opcode);

// Runs the guest from CS:IP through decoded blocks until at least `budget` instructions
// have run (whole blocks: at most MAX_BLOCK_INSTRUCTIONS - 1 more, and a REP's iterations
// only up to the budget), or the run stops (RET, an unknown opcode, a zero divisor, a
// breakpoint, a watched byte changed), or the next instruction is at the run's stop IP.
// The register file is exact on return; the counts are exact after sync_engine_counts.
// Every instruction run spends one unit of engine_budget (each REP iteration too):
// budget - engine_budget is how many ran.
void run_engine(std::int64_t budget);

struct Op;
// The instructions executed before `current` (an operation that is running), exact
// without folding the counts: the folded ones, those of the blocks run to their end,
// and those before `current` in its block.
std::uint64_t instructions_executed_before(const Op& current);

// Folds the executions of decoded blocks into instruction_count and opcode_counts.
void sync_engine_counts();

// Guest memory changed outside the guest (a load, a snapshot, the console): every
// decoded block is dropped, after its counts are folded in.
void forget_decoded_code();

// The IP at which a "run" stops (none when NO_STOP_IP); decoded code that was split for
// another one is dropped.
void set_engine_stop_ip(std::uint32_t ip);
