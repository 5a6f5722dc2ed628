// What a run of the PC (-x) takes from outside the guest at an instruction count: the
// readings of the host's clock that guest time follows without -c, the keys given to the
// guest, and at the start the host's time of day and date in the BIOS. Recorded on the
// way forward, each with the guest_instructions it arrived at, and given again at the
// same counts by a replay, so that a run with or without -c is a function of the guest,
// these inputs and the count: going back in time makes any past machine again, and
// going forward after it makes the same future until the guest is given something new
// (then the old future is dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "debugger/time_travel.h"

// Host time is read at the start of each stretch of the run, and followed when this
// long has passed on the host since the last reading followed, or the CPU is halted
// (each of its wakes): some ten thousand readings a second while the guest runs.
constexpr std::int64_t HOST_READING_SPACING_NS = 100000;

// Start-up, once the PC is placed: what the start took from the host.
void record_start_inputs();
// Starting the machine afresh: the clock as it was before it, then (once the program is
// placed) the BIOS's time of day and date of the first start.
void give_start_clock_again();
void give_start_inputs_again();

// Nothing recorded any more (the history ends).
void forget_recorded_inputs();
// The oldest history given up: the inputs before `position` (an oldest checkpoint's) are
// dropped, and with them the start.
void forget_inputs_before(std::size_t position);

// Where in the record the machine stands: a checkpoint keeps it, a replay from the
// checkpoint (or from the start, 0) gives the inputs after it.
std::size_t recorded_input_position();
void replay_inputs_from(std::size_t position);

// True while the machine is behind where the live run went: a run gives the recorded
// inputs instead of the host's.
bool replaying_inputs();
// After each stretch: a live run has recorded everything up to here.
void inputs_recorded_to_here();

// Going back replays at the engine's speed; going forward through the recorded future, a
// halted CPU sleeps on the host as long as it did in the run that recorded it, so that
// the guest keeps its pace.
inline bool replay_at_full_speed = false;
// The host time a halted CPU slept until the next recorded reading, in nanoseconds; 0
// when none is due at this count.
std::int64_t recorded_sleep_ns();

// At the start of each stretch of a PC run, at guest_instructions: the inputs recorded at
// this count given again; or, live, the host's clock read and followed (and recorded).
void take_inputs_due();
// The count of the next recorded input ahead, where a replayed stretch must end.
std::optional<std::uint64_t> next_input_at();

// A key's byte given to the guest's keyboard controller now, recorded. The old future,
// if there is one, is dropped from here.
void give_key_byte(std::uint8_t code);

// The console's changes to the machine (debugger/time_travel.h's hook), recorded the same
// way; start-up sets the hook.
void record_console_change_now(ConsoleChange change, std::uint32_t where, std::uint32_t value);

// What the record takes, for the history's limit and the report.
std::size_t recorded_input_bytes();
std::size_t recorded_inputs();
