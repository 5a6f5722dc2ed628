// What a test that runs -x guests through the engine puts back for the tests after it.
#pragma once

#include <algorithm>
#include <iterator>

#include "cpu/engine/execute.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/run_flags.h"
#include "cpu/engine/run_stats.h"

inline void reset_after_pc_runs()
{
    machine_kind = MachineKind::subset;
    run_active = 0;
    stop_request = 0;
    cpu_halted = false;
    instruction_count = 0;
    std::fill(std::begin(opcode_counts), std::end(opcode_counts), 0);
    forget_decoded_code();
}
