#include "app/main_loop.h"

#include "debugger/console.h"
#include "debugger/run_commands.h"
#include "app/run_loop.h"
#include "cpu/engine/execute.h"

void main_loop()
{
    for (;;) {
        sync_engine_counts();
        if (const std::optional<RunRequest> request = console_step())
            report_run_stop(run_guest(*request));
    }
}
