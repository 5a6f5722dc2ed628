/*
 * Alternates endlessly between console steps and guest runs, reporting why each run stopped before
 * the next step.
 */
#include "frontend/main_loop.h"

#include "frontend/console.h"
#include "frontend/run_commands.h"
#include "frontend/run_loop.h"
#include "machine/execute.h"

void main_loop()
{
    for (;;) {
        sync_engine_counts();
        if (const std::optional<RunRequest> request = console_step())
            report_run_stop(run_guest(*request));
    }
}
