/*
 * Checks whether the machine can go back, and turns each going-back command into a request that
 * the run loop carries out. The commands differ in how they find their target: one instruction, a
 * typed count, the last stop or the last frame start. Frame starts come from a list that
 * note_retrace fills and drop_retraces_after cuts.
 */
#include "debugger/time_travel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cpu/engine/debug_points.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/runaway.h"
#include "debugger/instruction_stops.h"
#include "debugger/run_commands.h"

namespace {

struct Retrace {
    std::uint64_t frame;
    std::uint64_t instruction;
};
std::vector<Retrace> retraces;

// Whether the machine can go back to instruction `target`; the reason why not said.
bool can_go_back_to(std::uint64_t target)
{
    if (!history_kept) {
        std::fputs("Retour impossible : seulement avec -x\n", stdout);
        return false;
    }
    if (!history_replayable) {
        std::fputs("Retour impossible : la machine a ete changee hors du programme (instantane, remise a zero)\n",
                   stdout);
        return false;
    }
    if (target < history_begins_at) {
        std::printf("Retour impossible : l'historique commence a l'instruction %llu\n",
                    static_cast<unsigned long long>(history_begins_at));
        return false;
    }
    return true;
}

// Asks for the run that takes the machine back to instruction `target`.
void go_back_to(std::uint64_t target)
{
    if (!can_go_back_to(target))
        return;
    RunRequest request{RunKind::back};
    request.back_to = target;
    request_run(request);
}

}  // namespace

bool can_replay() { return history_kept && history_replayable; }

// A recorded change can be repeated in a replay. Without a recorder it would be lost, so the
// history no longer counts as replayable.
void note_console_change(ConsoleChange change, std::uint32_t where, std::uint32_t value)
{
    if (record_console_change != nullptr)
        record_console_change(change, where, value);
    else
        history_replayable = false;
}

void note_retrace(std::uint64_t frame, std::uint64_t instruction)
{
    // Only a higher frame is added, so running through known frames again adds no duplicates and
    // the list stays in frame order.
    if (retraces.empty() || retraces.back().frame < frame)
        retraces.push_back({frame, instruction});
}

void drop_retraces_after(std::uint64_t target)
{
    // A retrace exactly at the target stays: for target 500, one at 500 is kept and one at 501
    // goes.
    std::erase_if(retraces, [&](const Retrace& r) { return r.instruction > target; });
}

void trace_back_command()
{
    // At zero, the subtraction below would wrap to a huge instruction number.
    if (instruction_count == 0) {
        std::fputs("Retour impossible : aucune instruction executee\n", stdout);
        return;
    }
    go_back_to(instruction_count - 1);
}

void count_back_command()
{
    const std::optional<std::uint32_t> count = read_instruction_count();
    if (!count)
        return;
    if (*count > instruction_count) {
        std::printf("Retour impossible : %llu instruction(s) executee(s) seulement\n",
                    static_cast<unsigned long long>(instruction_count));
        return;
    }
    go_back_to(instruction_count - *count);
}

void go_back_command()
{
    // The history's own beginning passes the range check, so this tests only whether history is
    // kept and replayable.
    if (!can_go_back_to(history_begins_at))
        return;
    // With nothing that stops a run, the history is not searched.
    if (breakpoints().empty() && watches().empty() && read_watches().empty() && !any_instruction_stop() &&
        !runaway_detector_on) {
        std::fputs("Retour impossible : aucun arret avant celui-ci\n", stdout);
        return;
    }
    RunRequest request{RunKind::back};
    request.to_last_stop = true;
    request_run(request);
}

void frame_back_command()
{
    // Searches from the newest, and strictly before the present: standing at 2000 with retraces at
    // 1000 and 2000, it finds 1000, so repeating the command keeps moving back.
    const auto before = std::find_if(retraces.rbegin(), retraces.rend(),
                                     [](const Retrace& r) { return r.instruction < instruction_count; });
    if (before == retraces.rend()) {
        std::fputs("Retour impossible : aucun debut de trame avant celui-ci\n", stdout);
        return;
    }
    std::printf("Retour a la trame %llu\n", static_cast<unsigned long long>(before->frame));
    go_back_to(before->instruction);
}
