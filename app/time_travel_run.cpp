#include "app/time_travel_run.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/pc_run_step.h"
#include "app/recorded_inputs.h"
#include "app/run_loop.h"
#include "app/startup.h"
#include "app/text_screen.h"
#include "app/time_checkpoints.h"
#include "cpu/engine/byte_uses.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/pc_snapshot.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/write_log.h"
#include "cpu/x86/interrupts.h"
#include "cpu/x86/start.h"
#include "debugger/instruction_stops.h"
#include "debugger/stops_aside.h"
#include "debugger/time_travel.h"
#include "devices/guest_clock.h"
#include "devices/vga_adapter.h"

namespace {

// The debugger's stops are left out of the run again, and put back after it; the
// followed bytes' writes are noted again only when asked for.
struct DebugPointsAside {
    StopsAside stops;

    DebugPointsAside() { write_log_paused = true; }
    ~DebugPointsAside() { write_log_paused = false; }
};

// The machine's memory, registers, flags and the rest of the PC's CPU, hashed (FNV-1a).
std::uint64_t machine_fingerprint()
{
    std::uint64_t hash = 0xCBF29CE484222325;
    const auto add = [&](const std::uint8_t* bytes, std::size_t size) {
        for (std::size_t k = 0; k < size; ++k)
            hash = (hash ^ bytes[k]) * 0x100000001B3;
    };
    add(guest_memory, GUEST_MEMORY_SIZE);
    add(reinterpret_cast<const std::uint8_t*>(&cpu), sizeof cpu);
    const std::vector<std::uint8_t> rest = pc_snapshot_block();
    add(rest.data(), rest.size());
    return hash;
}

void start_machine_afresh(const Session& session)
{
    adapter_reset();
    set_display_buffer(nullptr);
    switch_to_text_mode();
    // Guest time from 0, the services' work included, before the devices start on it.
    give_start_clock_again();
    guest_clock().use_instruction_count(session.cycles_per_ms);
    restart_guest_time();
    place_program(session);
    give_start_inputs_again();
    replay_inputs_from(0);
    forget_decoded_code();
    restore_program_byte_uses({});
    forget_last_executed();
    clear_engine_stop();
    // The counts are those of the instructions that led to the present machine.
    instruction_count = 0;
    std::fill(std::begin(opcode_counts), std::end(opcode_counts), std::uint64_t{0});
    reset_pc_registers();
}

// What a replay did: how it ended, and the count it started from (a checkpoint's, or 0).
struct Replay {
    RunResult result = RunResult::went_back;
    std::uint64_t from = 0;
};

bool is_debugger_stop(RunResult result)
{
    return result == RunResult::breakpoint || result == RunResult::watch || result == RunResult::stop_condition;
}

// The machine started afresh, put in the state of the newest checkpoint before target,
// and run silently to it. What the run printed on its way (the guest's DOS output, an
// unknown instruction met again) is not printed again. With newest_stop, the stops set
// now stop the run on its way as they stop a forward run, and the newest before `before`
// is kept there.
Replay replay_to(Session& session, std::uint64_t target, std::optional<RunStop>* newest_stop = nullptr,
                 std::uint64_t before = 0)
{
    start_machine_afresh(session);
    irq_vector_just_taken.reset();
    resume_from_checkpoint_before(target);
    Replay replay{RunResult::went_back, instruction_count};
    replayed_instructions += target - std::min(target, instruction_count);
    std::fflush(stdout);
    const int kept_output = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (kept_output >= 0 && nowhere >= 0)
        ::dup2(nowhere, STDOUT_FILENO);
    Session unpaced = session;
    unpaced.cycles_per_ms = 0;
    while (instruction_count < target) {
        RunRequest request{RunKind::count};
        request.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(target - instruction_count, UINT32_MAX));
        const std::uint64_t from = instruction_count;
        const RunResult ran = run_guest(unpaced, request);
        if (newest_stop != nullptr && is_debugger_stop(ran) && instruction_count > from) {
            if (instruction_count < before)
                *newest_stop = RunStop{instruction_count,
                                       ran == RunResult::stop_condition && instruction_stop_entered_irq(),
                                       unfinished_watch_stop != NO_LINEAR};
            clear_engine_stop();
            continue;
        }
        if (ran != RunResult::count_done) {
            // Ctrl+C ends a search for a stop, which may run the whole history again.
            const bool search_given_up = newest_stop != nullptr && ran == RunResult::interrupted;
            replay.result = ends_session(ran) || search_given_up ? ran : RunResult::went_back;
            break;
        }
    }
    std::fflush(stdout);
    if (kept_output >= 0 && nowhere >= 0)
        ::dup2(kept_output, STDOUT_FILENO);
    for (const int fd : {kept_output, nowhere})
        if (fd >= 0)
            ::close(fd);
    return replay;
}

// The past writes of places newly followed, found between checkpoints from the present
// back, one stretch of the history at a time, until every list is full or the start is
// reached; then the machine is made the present's again. A byte written often costs
// about what going back costs; one written once long ago, a replay from the start.
RunResult find_writes_of(Session& session, const std::vector<std::uint32_t>& places)
{
    const std::uint64_t present = instruction_count;
    const std::uint64_t fingerprint = machine_fingerprint();
    const FollowedWrites others = followed_writes();
    FollowedWrites found;
    std::uint64_t end = present;
    Replay replay;
    write_log_paused = false;
    for (;;) {
        drop_writes_after(0);
        replay = replay_to(session, end);
        bool all_full = true;
        for (const std::uint32_t place : places) {
            std::vector<LoggedWrite> earlier = writes_of_place(place);
            std::vector<LoggedWrite>& later = found[place];
            earlier.insert(earlier.end(), later.begin(), later.end());
            later = std::move(earlier);
            all_full = all_full && later.size() >= LOGGED_WRITES_PER_BYTE;
        }
        if (replay.result != RunResult::went_back || all_full || replay.from == 0 || replay.from < history_begins_at)
            break;
        end = replay.from;
    }
    write_log_paused = true;
    if (replay.result == RunResult::went_back && instruction_count != present)
        replay = replay_to(session, present);
    restore_followed_writes(others);
    for (auto& [place, writes] : found) {
        if (writes.size() > LOGGED_WRITES_PER_BYTE)
            writes.erase(writes.begin(), writes.end() - LOGGED_WRITES_PER_BYTE);
        set_writes_of(place, std::move(writes));
    }
    replay_diverged = present == instruction_count && machine_fingerprint() != fingerprint;
    return replay.result;
}

}  // namespace

RunResult travel_to_last_stop(Session& session)
{
    const std::uint64_t present = instruction_count;
    replay_at_full_speed = true;
    replayed_instructions = 0;
    replay_diverged = false;
    // The history searched from the present back, one stretch between checkpoints at a
    // time, with the stops on and the followed bytes' writes not noted again.
    std::optional<RunStop> found;
    Replay replay;
    std::uint64_t end = present;
    write_log_paused = true;
    for (;;) {
        replay = replay_to(session, end, &found, present);
        if (found || replay.result != RunResult::went_back || replay.from == 0 || replay.from < history_begins_at)
            break;
        end = replay.from;
    }
    write_log_paused = false;
    replay_at_full_speed = false;
    if (replay.result == RunResult::interrupted) {
        const RunResult back = travel_back(session, present, {});
        return back == RunResult::went_back ? RunResult::interrupted : back;
    }
    if (replay.result != RunResult::went_back)
        return replay.result;
    const RunResult result = travel_back(session, found ? found->instruction : present, {});
    if (result == RunResult::went_back && !found)
        return RunResult::no_stop_before;
    // The IRQ due there taken, as the stop on its entry ("bq") left it: the next run runs
    // the handler's first instruction instead of stopping there again.
    if (result == RunResult::went_back && found->into_irq) {
        take_due_interrupt();
        irq_vector_just_taken.reset();
    }
    if (result == RunResult::went_back && found->in_rep)
        unfinished_watch_stop = linear_address(cpu.CS, cpu.IP);
    return result;
}

RunResult travel_back(Session& session, std::uint64_t target, const std::vector<std::uint32_t>& note_writes_of)
{
    // A full list that loses the future's writes may have had older ones before it: those
    // are found again, so that it holds the last writes before the machine gone back to.
    std::vector<std::uint32_t> shortened;
    for (const auto& [place, writes] : followed_writes())
        if (writes.size() == LOGGED_WRITES_PER_BYTE && writes.back().instruction > target)
            shortened.push_back(place);
    drop_writes_after(target);
    drop_retraces_after(target);
    DebugPointsAside aside;
    replay_at_full_speed = true;
    replayed_instructions = 0;
    replay_diverged = false;
    RunResult result = !note_writes_of.empty() ? find_writes_of(session, note_writes_of) : replay_to(session, target).result;
    if (result == RunResult::went_back && !shortened.empty())
        result = find_writes_of(session, shortened);
    replay_at_full_speed = false;
    return result;
}
