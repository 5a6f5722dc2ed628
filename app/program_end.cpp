#include "app/program_end.h"

#include <cstdio>

#include "app/batch_run.h"
#include "app/benchmark_report.h"
#include "app/dos_call_report.h"
#include "app/keyboard_capture.h"
#include "app/statistics_file.h"
#include "app/text_screen.h"
#include "cpu/engine/execute.h"
#include "cpu/x86/start.h"
#include "debugger/byte_map.h"
#include "cpu/engine/run_flags.h"
#include "cpu/engine/run_stats.h"
#include "host/clock.h"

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
    write_statistics_file();
    std::fflush(stdout);
    return result == RunResult::nothing_to_run ? ExitStatus::failure : ExitStatus::normal_end;
}
