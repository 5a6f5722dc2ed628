/*
 * Ends the process in a fixed order: results and reports first, then a flush and the exit.
 */
#include "app/shutdown.h"

#include <cstdio>
#include <cstdlib>

#include "app/batch_run.h"
#include "app/benchmark_report.h"
#include "app/dos_call_report.h"
#include "app/program_values.h"
#include "app/sound_output.h"
#include "cpu/engine/run_flags.h"
#include "app/keyboard_capture.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/run_stats.h"
#include "app/statistics_file.h"
#include "app/text_screen.h"
#include "host/clock.h"

void end_sequence()
{
    write_batch_results();
    switch_to_text_mode();
    // Read before shutdown, which computes the elapsed time from it.
    end_ms = clock_ms();
    shutdown();
}

void shutdown(ExitStatus status)
{
    // Brings instruction_count up to date before the report uses it.
    sync_engine_counts();
    if (keyboard_handler_installed)
        remove_keyboard_handler();
    if (start_ms_taken) {
        // Unsigned subtraction gives the right difference even if the clock wrapped between the
        // readings.
        const auto elapsed_ms = static_cast<std::int32_t>(end_ms - start_ms);
        std::fputs(benchmark_report(instruction_count, frame_count, frame_skip, elapsed_ms).c_str(),
                   stdout);
    }
    report_refused_dos_calls(stdout);
    report_sound_devices(stdout);
    write_statistics_file();
    std::fflush(stdout);
    std::exit(static_cast<int>(status));
}
