#include "debugger/run_commands.h"

#include <algorithm>
#include <cstdio>

#include "debugger/console.h"
#include "debugger/console_reads.h"
#include "debugger/debug_point_texts.h"
#include "debugger/disasm/listing.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/run_flags.h"

namespace {

std::optional<RunRequest> pending;
std::optional<RunResult> pending_end;

void report_watch_hits()
{
    for (const WatchHit& hit : watch_hits())
        std::fputs(watch_hit_message(hit).c_str(), stdout);
    clear_engine_stop();
}

}  // namespace

void request_run(const RunRequest& request) { pending = request; }

void request_session_end(RunResult end) { pending_end = end; }

std::optional<RunRequest> take_run_request()
{
    std::optional<RunRequest> taken = pending;
    pending.reset();
    return taken;
}

ConsoleOutcome take_console_outcome()
{
    ConsoleOutcome outcome{take_run_request(), pending_end};
    pending_end.reset();
    return outcome;
}

void trace_command()
{
    if (stop_request) {
        request_session_end(RunResult::session_end);
        return;
    }
    request_run({RunKind::trace});
}

// The length is the listing's, so it follows the instruction set of the machine in use.
void proceed_command()
{
    std::uint8_t bytes[16];
    const std::uint8_t length = std::min<std::uint8_t>(current_length, sizeof bytes);
    for (std::uint8_t k = 0; k < length; ++k)
        bytes[k] = guest_memory[linear_address(cpu.CS, static_cast<std::uint16_t>(cpu.IP + k))];
    if (!steps_over(bytes, length)) {
        trace_command();
        return;
    }
    RunRequest request{RunKind::proceed};
    request.goal = proceed_goal(cpu.CS, cpu.IP, cpu.SP, current_length);
    request_run(request);
}

void count_command()
{
    std::fputs("Nombre d'instructions : ", stdout);
    std::uint32_t count = 0;
    const bool read = read_number_or_end(8, count);
    discard_rest_of_line();
    if (!read || count == 0) {
        std::fputs("Nombre invalide : de 1 a FFFFFFFF en hexadecimal\n", stdout);
        return;
    }
    RunRequest request{RunKind::count};
    request.count = count;
    request_run(request);
}

// Each instruction as the listing shows it now: code that changed since shows its new
// bytes.
void last_command()
{
    const std::vector<GuestIp> last = last_executed();
    if (last.empty()) {
        std::fputs("Aucune instruction executee\n", stdout);
        return;
    }
    std::fputs("Dernieres instructions executees :\n", stdout);
    for (const GuestIp& at : last)
        std::fputs(("  " + list_one(at.cs, at.ip, false).text.substr(1)).c_str(), stdout);
}

void report_run_stop(RunResult stop)
{
    if (machine_kind == MachineKind::pc && !stop_messages_shown) {
        clear_engine_stop();
        return;
    }
    if (stop == RunResult::watch)
        report_watch_hits();
    if (stop == RunResult::breakpoint)
        std::printf("Point d'arret en %s\n",
                    linear_with_offset(linear_address(cpu.CS, cpu.IP), cpu.CS).c_str());
    clear_engine_stop();
}
