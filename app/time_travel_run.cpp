#include "app/time_travel_run.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/pc_run_step.h"
#include "app/run_loop.h"
#include "app/startup.h"
#include "app/text_screen.h"
#include "app/time_checkpoints.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/pc_snapshot.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/write_log.h"
#include "cpu/x86/start.h"
#include "debugger/stops_aside.h"
#include "debugger/time_travel.h"
#include "devices/guest_clock.h"
#include "devices/vga_adapter.h"

namespace {

// The debugger's stops are left out of the run again, and put back after it; the
// followed bytes' writes are noted again only when asked for.
struct DebugPointsAside {
    StopsAside stops;

    explicit DebugPointsAside(bool note_writes) { write_log_paused = !note_writes; }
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
    guest_clock().use_instruction_count(session.cycles_per_ms);
    restart_guest_time();
    place_program(session);
    forget_decoded_code();
    forget_last_executed();
    clear_engine_stop();
    // The counts are those of the instructions that led to the present machine.
    instruction_count = 0;
    std::fill(std::begin(opcode_counts), std::end(opcode_counts), std::uint64_t{0});
    reset_pc_registers();
}

}  // namespace

RunResult travel_back(Session& session, std::uint64_t target, bool note_writes)
{
    const std::uint64_t present = note_writes ? machine_fingerprint() : 0;
    drop_writes_after(note_writes ? 0 : target);
    drop_stops_after(target);
    DebugPointsAside aside(note_writes);
    start_machine_afresh(session);
    // The writes of newly followed bytes are noted from the start.
    if (!note_writes)
        resume_from_checkpoint_before(target);
    replayed_instructions = target - std::min(target, instruction_count);
    // What the run printed on its way (the guest's DOS output, an unknown instruction
    // met again) is not printed again.
    std::fflush(stdout);
    const int kept_output = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (kept_output >= 0 && nowhere >= 0)
        ::dup2(nowhere, STDOUT_FILENO);
    Session unpaced = session;
    unpaced.cycles_per_ms = 0;
    RunResult result = RunResult::went_back;
    for (std::uint64_t left = replayed_instructions; left > 0;) {
        RunRequest request{RunKind::count};
        request.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, UINT32_MAX));
        const std::uint64_t before = instruction_count;
        const RunResult ran = run_guest(unpaced, request);
        if (ran != RunResult::count_done) {
            result = ends_session(ran) ? ran : RunResult::went_back;
            break;
        }
        left -= instruction_count - before;
    }
    std::fflush(stdout);
    if (kept_output >= 0 && nowhere >= 0)
        ::dup2(kept_output, STDOUT_FILENO);
    for (const int fd : {kept_output, nowhere})
        if (fd >= 0)
            ::close(fd);
    replay_diverged = note_writes && target == instruction_count && machine_fingerprint() != present;
    return result;
}
