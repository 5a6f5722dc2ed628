#include "app/program_end.h"

#include <cstdio>
#include <string>

#include "app/batch_run.h"
#include "app/benchmark_report.h"
#include "app/dos_call_report.h"
#include "app/keyboard_capture.h"
#include "app/pc_run_step.h"
#include "app/sound_output.h"
#include "app/statistics_file.h"
#include "app/text_screen.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/x86/start.h"
#include "debugger/byte_map.h"
#include "debugger/instruction_stops.h"
#include "cpu/engine/run_flags.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/unknown.h"
#include "devices/guest_clock.h"
#include "host/clock.h"

namespace {

bool batch_ended_well(RunResult result) { return result == RunResult::batch_done || result == RunResult::session_end; }

std::string without_line_end(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string batch_end_text(RunResult result)
{
    switch (result) {
    case RunResult::batch_done: return "nombre d'instructions atteint";
    case RunResult::session_end: return "fin du programme";
    case RunResult::batch_stuck: return std::string("arret : ") + batch_stuck_reason();
    case RunResult::instruction_stop: return "arret : " + without_line_end(last_stop_message);
    case RunResult::stop_condition: return "arret : " + without_line_end(instruction_stop_message());
    case RunResult::interrupted: return "interrompu";
    default: return "arret";
    }
}

// The PC's clock (instructions, the sleep of a halted CPU, the services' work); the subset
// has its instructions alone.
std::uint64_t guest_ms(const Session& session)
{
    if (machine_kind == MachineKind::pc) {
        guest_clock().set_instructions(guest_instructions);
        return scale_down(guest_clock().now(), 1000, PIT_HZ);
    }
    const std::uint32_t per_ms = session.cycles_per_ms != 0 ? session.cycles_per_ms : BATCH_INSTRUCTIONS_PER_MS;
    return guest_instructions / per_ms;
}

// One line whatever the batch's length: what ran, how much guest time it took, how it
// ended; a batch that stopped before its end says why on standard error too.
void report_batch(const Session& session, RunResult result)
{
    const std::string how = batch_end_text(result);
    std::printf("Lot : %llu instructions executees, %llu ms de temps invite, %s\n",
                static_cast<unsigned long long>(batch_instructions_executed()),
                static_cast<unsigned long long>(guest_ms(session)), how.c_str());
    if (!batch_ended_well(result))
        std::fprintf(stderr, "Zembo : lot %s\n", how.c_str());
}

}  // namespace

ExitStatus end_program(const Session& session, RunResult result)
{
    // The ends before the session (the usage, a guest that cannot be loaded, the end of
    // input at the first prompt) have no end sequence and no report.
    std::uint32_t end_ms = 0;
    if (session.start_ms) {
        write_batch_results(session);
        switch_to_text_mode();
        end_ms = clock_ms();
    }
    sync_engine_counts();
    if (keyboard_handler_installed)
        remove_keyboard_handler();
    if (session.start_ms) {
        const auto elapsed_ms = static_cast<std::int32_t>(end_ms - *session.start_ms);
        std::fputs(benchmark_report(instruction_count, frame_count, session.frame_skip, elapsed_ms).c_str(),
                   stdout);
    }
    if (session.byte_map && session.start_ms)
        write_byte_map(session.file_beside(".map"), session.program_name, PC_PSP_SEGMENT, 0x0100,
                       static_cast<std::uint32_t>(session.program_size), instruction_count);
    report_refused_dos_calls(stdout);
    report_sound_devices(stdout);
    if (session.is_batch() && session.start_ms)
        report_batch(session, result);
    write_statistics_file();
    std::fflush(stdout);
    if (result == RunResult::nothing_to_run)
        return ExitStatus::failure;
    if (session.is_batch() && session.start_ms && !batch_ended_well(result))
        return ExitStatus::batch_stopped;
    return ExitStatus::normal_end;
}
