// Going back in time under -x, where a run is a function of the instruction count and of
// the inputs recorded on the way (the host's clock without -c, the keys): the machine is
// started afresh and run, silently, to the instruction asked for. "tb" goes back one
// instruction, "cb" a number of them, "gb" to the last instruction at which a forward run
// with the stops set now stops (a breakpoint, a watch, another stop), "fb" to the start of the previous frame (its vertical retrace). The
// console's changes ("e", "x", "j", "n") are recorded too; a snapshot loaded and a reset
// are not: after one of them, going back is refused.
#pragma once

#include <cstdint>
#include <optional>

// False once the session did something that a replay from the start cannot repeat.
inline bool history_replayable = true;

// A change the console made to the machine ("x", "e", "j", "n"), which the run's record
// keeps as an input at the present count (app/recorded_inputs.h sets the hook) so that
// going back and forth gives it again; with no record, the history ends there.
enum class ConsoleChange : std::uint8_t { register_value, memory_byte };
inline void (*record_console_change)(ConsoleChange change, std::uint32_t where, std::uint32_t value) = nullptr;
// where: the register's number (register_table.h), or the byte's linear address.
void note_console_change(ConsoleChange change, std::uint32_t where, std::uint32_t value);
// Where the machine may not be started afresh: the subset, or a batch.
inline bool history_kept = false;
// The first instruction going back can reach: 0, or later once the record of inputs grew
// so long that the oldest history was given up.
inline std::uint64_t history_begins_at = 0;

// An instruction count at which a run stops, for "gb"; into_irq: the stop took the IRQ
// due there and stood at its handler's first instruction; in_rep: a watch stopped a REP
// string instruction there, which the next run finishes without stopping again.
struct RunStop {
    std::uint64_t instruction;
    bool into_irq = false;
    bool in_rep = false;
};
// The starts of the beam's vertical retraces as runs pass them, for "fb": the frame and
// the instruction count at which guest time reached its retrace (a frame noted once).
void note_retrace(std::uint64_t frame, std::uint64_t instruction);
// Retraces after `target` are of the future that going back drops.
void drop_retraces_after(std::uint64_t target);

// Can the machine be run again from the start to where it is now?
bool can_replay();

void trace_back_command();
void count_back_command();
void go_back_command();
void frame_back_command();
