#include "app/main_loop.h"

#include "app/host_events.h"
#include "app/run_loop.h"
#include "cpu/engine/execute.h"
#include "debugger/console.h"
#include "debugger/console_input.h"
#include "debugger/run_commands.h"
#include "host/backend.h"
#include "host/clock.h"

RunResult main_loop(Session& session)
{
    for (;;) {
        sync_engine_counts();
        show_host_state(HostState::debugger);
        const ConsoleOutcome outcome = console_step();
        if (outcome.end)
            return *outcome.end;
        // A command of two runs ("tfb": back, then forward) asks for the second when the
        // first is reported.
        for (std::optional<RunRequest> run = outcome.run; run; run = take_run_request()) {
            const RunResult result = run_guest(session, *run);
            if (ends_session(result))
                return result;
            if (result == RunResult::interrupted)
                forgive_ctrl_c_until(clock_ms() + 1000);
            report_run_stop(result);
        }
    }
}
