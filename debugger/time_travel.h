// Going back in time under -x -c, where a run is a function of the instruction count: the
// machine is started afresh and run, silently, to the instruction asked for. "tb" goes
// back one instruction, "cb" a number of them, "gb" to the last stop by a breakpoint, a
// watch or another stop. What the console changed in the machine ("e", "x", "j", "n"), a
// snapshot loaded, a reset and keys given to the guest cannot be replayed: after one of
// them, going back is refused.
#pragma once

#include <cstdint>
#include <optional>

// False once the session did something that a replay from the start cannot repeat.
inline bool history_replayable = true;
// Where the machine may not be started afresh: the subset, or guest time from the host.
inline bool history_kept = false;

// The instruction counts at which runs stopped, for "gb"; into_irq: the stop took the
// IRQ due there and stood at its handler's first instruction.
struct RunStop {
    std::uint64_t instruction;
    bool into_irq = false;
    bool operator==(const RunStop&) const = default;
};
void note_run_stop(RunStop stop);
// The newest stop before `now`.
std::optional<RunStop> last_stop_before(std::uint64_t now);
// Stops after `target` are of the future that going back drops.
void drop_stops_after(std::uint64_t target);

// Can the machine be run again from the start to where it is now?
bool can_replay();

void trace_back_command();
void count_back_command();
void go_back_command();
