// Checkpoints of the PC for going back in time: while the history is kept, a forward run
// keeps the whole machine every so many instructions of guest time, between two stretches
// of the run, so that going back replays from the newest checkpoint before the target
// instead of from the start. Old checkpoints are thinned (every other one dropped, the
// spacing doubled) so that all of them stay within a memory limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/pc_run_step.h"

// The guest_instructions at which the next checkpoint is due; never while none is kept.
// The run loop compares it after each stretch: one load.
inline std::uint64_t next_checkpoint_at = UINT64_MAX;

// Where guest time first reaches a few million instructions: a replay from a checkpoint
// then takes milliseconds.
constexpr std::uint64_t FIRST_CHECKPOINT_SPACING = 4'000'000;
constexpr std::size_t CHECKPOINT_MEMORY_LIMIT = std::size_t{256} << 20;

// Checkpoints start (from none) with this spacing and memory limit.
void start_checkpoints(std::uint64_t spacing = FIRST_CHECKPOINT_SPACING,
                       std::size_t memory_limit = CHECKPOINT_MEMORY_LIMIT);
void forget_checkpoints();
// The checkpoints of a future that is gone, after guest_instructions `last`.
void drop_checkpoints_after(std::uint64_t last);

// Between stretches, once guest_instructions has reached next_checkpoint_at.
void take_checkpoint();

// Puts the machine, started afresh, in the state of the newest checkpoint at or before
// instruction `target`, far enough before it that the replay gives back the console's list
// of the last instructions; nothing when there is none.
void resume_from_checkpoint_before(std::uint64_t target);

// What is kept, for the tests and the report.
std::size_t checkpoints_kept();
std::size_t checkpoint_bytes();
std::uint64_t checkpoint_spacing();
