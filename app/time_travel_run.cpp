#include "app/time_travel_run.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "app/pc_run_step.h"
#include "app/run_loop.h"
#include "app/startup.h"
#include "app/text_screen.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/write_log.h"
#include "cpu/x86/pc_interface.h"
#include "cpu/x86/start.h"
#include "debugger/instruction_stops.h"
#include "debugger/time_travel.h"
#include "devices/guest_clock.h"
#include "devices/vga_adapter.h"
#include "dos/pc_services.h"

namespace {

// Breakpoints and watches are left out of the run again, and put back after it.
struct DebugPointsAside {
    std::set<std::uint32_t> breakpoints_kept = breakpoints();
    std::vector<WriteWatch> watches_kept = watches();

    DebugPointsAside()
    {
        clear_breakpoints();
        clear_watches();
        instruction_stops_suspended = true;
        write_log_paused = true;
    }
    ~DebugPointsAside()
    {
        for (std::uint32_t linear : breakpoints_kept)
            toggle_breakpoint(linear);
        for (const WriteWatch& watch : watches_kept)
            add_watch(watch);
        instruction_stops_suspended = false;
        write_log_paused = false;
    }
};

void start_machine_afresh(const Session& session)
{
    adapter_reset();
    set_display_buffer(nullptr);
    switch_to_text_mode();
    place_program(session);
    guest_clock().set_instructions(0);
    restart_guest_time();
    forget_decoded_code();
    forget_last_executed();
    clear_engine_stop();
    instruction_count = 0;
    reset_pc_registers();
}

}  // namespace

RunResult travel_back(Session& session, std::uint64_t target)
{
    drop_writes_after(target);
    drop_stops_after(target);
    DebugPointsAside aside;
    start_machine_afresh(session);
    // The DOS output the guest made on its way is not printed again.
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere != nullptr)
        pc_services->console = nowhere;
    Session unpaced = session;
    unpaced.cycles_per_ms = 0;
    RunResult result = RunResult::went_back;
    for (std::uint64_t left = target; left > 0;) {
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
    if (nowhere != nullptr) {
        pc_services->console = stdout;
        std::fclose(nowhere);
    }
    return result;
}
