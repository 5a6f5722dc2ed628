/*
 * Turns console commands into requests for the run loop, and prints what the user sees when a run
 * comes back. A command that runs code only stores its request; take_console_outcome later hands
 * it on, together with an end of session if one was asked for, and empties both slots. The
 * commands that list past instructions print at once and ask for nothing. After the run,
 * report_run_stop chooses the message from the reason it ended.
 */
#include "debugger/run_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "debugger/console.h"
#include "debugger/console_reads.h"
#include "debugger/debug_point_texts.h"
#include "debugger/disasm/listing.h"
#include "debugger/instruction_stops.h"
#include "debugger/time_travel.h"
#include "debugger/trace_file.h"
#include "debugger/who_wrote.h"
#include "debugger/source_view.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/run_flags.h"

namespace {

// One request waits at a time: a second one before the take replaces the first.
std::optional<RunRequest> pending;
std::optional<RunResult> pending_end;

// "Trame 3 : retour vertical du faisceau apres 14269 instructions (attente 3DA : 14202,
// interruptions : 15, reste : 52)"
void print_frame_report()
{
    const FrameReport& r = frame_report;
    // The cap keeps the unsigned subtraction for the rest from wrapping when the two parts add up
    // to more than the total. With 14269, 14202 and 15, the rest is 14269 - 14217 = 52.
    const std::uint64_t counted = std::min(r.instructions, r.waiting + r.interrupts);
    std::printf("Trame %llu : retour vertical du faisceau apres %llu instructions (attente 3DA : %llu, "
                "interruptions : %llu, reste : %llu)\n",
                static_cast<unsigned long long>(r.frame), static_cast<unsigned long long>(r.instructions),
                static_cast<unsigned long long>(r.waiting), static_cast<unsigned long long>(r.interrupts),
                static_cast<unsigned long long>(r.instructions - counted));
}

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
    // Both slots are emptied once read, so a request or a session end is handed on a single time.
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
    // The offset is cut to 16 bits, so an instruction that starts at FFFF goes on at 0000 of the
    // same segment.
    for (std::uint8_t k = 0; k < length; ++k)
        bytes[k] = guest_memory[linear_address(cpu.CS, static_cast<std::uint16_t>(cpu.IP + k))];
    if (!steps_over(bytes, length)) {
        trace_command();
        return;
    }
    RunRequest request{RunKind::proceed};
    // For a three-byte CALL at 0100 the goal is 0103 with SP as it is before the call, so the same
    // address reached in a deeper nested call does not end the run.
    request.goal = proceed_goal(cpu.CS, cpu.IP, cpu.SP, current_length);
    request_run(request);
}

std::optional<std::uint32_t> read_instruction_count()
{
    std::fputs("Nombre d'instructions : ", stdout);
    std::uint32_t count = 0;
    const bool read = read_number_or_end(8, count);
    // The rest of the line goes even when the number was bad, so that it is not taken for the next
    // input.
    discard_rest_of_line();
    if (!read || count == 0) {
        std::fputs("Nombre invalide : de 1 a FFFFFFFF en hexadecimal\n", stdout);
        return std::nullopt;
    }
    return count;
}

void count_command()
{
    const std::optional<std::uint32_t> count = read_instruction_count();
    if (!count)
        return;
    RunRequest request{RunKind::count};
    request.count = *count;
    request_run(request);
}

namespace {

// Each instruction as the listing shows it now: code that changed since shows its new
// bytes.
void list_last(std::size_t count)
{
    std::vector<GuestIp> last = last_executed();
    // Drops from the front, where the oldest are: of 20 instructions with a count of 5, the first
    // 15 go.
    if (last.size() > count)
        last.erase(last.begin(), last.end() - static_cast<std::ptrdiff_t>(count));
    if (last.empty()) {
        std::fputs("Aucune instruction executee\n", stdout);
        return;
    }
    std::fputs("Dernieres instructions executees :\n", stdout);
    // The text's first character gives way to two spaces. The text must not be empty, as substr(1)
    // would throw.
    for (const GuestIp& at : last)
        std::fputs(with_source(at.cs, at.ip, "  " + list_one(at.cs, at.ip, false).text.substr(1)).c_str(), stdout);
}

}  // namespace

void last_command() { list_last(LAST_EXECUTED_LENGTH); }

void last_count_command(const std::string& count)
{
    char* end = nullptr;
    const unsigned long n = std::strtoul(count.c_str(), &end, 16);
    // The check on end refuses a number with something after it, such as "1G"; "20" is read as 32.
    if (count.empty() || *end != '\0' || n == 0 || n > LAST_EXECUTED_LENGTH) {
        std::printf("Nombre invalide : de 1 a %X en hexadecimal\n", LAST_EXECUTED_LENGTH);
        return;
    }
    list_last(n);
}

void frame_command()
{
    if (machine_kind != MachineKind::pc) {
        std::fputs("Pas de trames sans -x : la machine n'a pas de temps\n", stdout);
        return;
    }
    request_run({RunKind::frame});
}

void report_run_stop(RunResult stop)
{
    // When the trace file goes on after this stop, nothing is printed and the engine stop is not
    // cleared here.
    if (trace_file_goes_on(stop))
        return;
    if (stop == RunResult::no_stop_before)
        std::fputs("Retour impossible : aucun arret avant celui-ci\n", stdout);
    // With the messages off, the stop is still cleared. The refusal above comes before this test,
    // so it shows either way.
    if (machine_kind == MachineKind::pc && !stop_messages_shown) {
        clear_engine_stop();
        return;
    }
    if (stop == RunResult::watch)
        report_watch_hits();
    if (stop == RunResult::went_back && replay_diverged)
        std::fputs("Attention : la machine rejouee differe de la machine d'avant (une interruption prise "
                   "ailleurs qu'au premier passage)\n",
                   stdout);
    // The replay's list of writes takes the place of this line when there is one; it is asked for
    // only after a run back.
    if (stop == RunResult::went_back && !list_writes_after_replay())
        std::printf("Retour a l'instruction %llu\n", static_cast<unsigned long long>(instruction_count));
    if (stop == RunResult::frame_reached)
        print_frame_report();
    if (stop == RunResult::stop_condition)
        print_instruction_stop();
    if (stop == RunResult::breakpoint)
        std::printf("Point d'arret en %s\n",
                    linear_with_offset(linear_address(cpu.CS, cpu.IP), cpu.CS).c_str());
    clear_engine_stop();
}
