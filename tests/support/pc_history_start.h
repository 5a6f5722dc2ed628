// The PC (-x) started in the test's own process as start-up starts it, from guest time 0
// and the clock the test has chosen, with a history kept for going back in time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/pc_run_step.h"
#include "app/recorded_inputs.h"
#include "app/session.h"
#include "app/time_checkpoints.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/x86/start.h"
#include "debugger/time_travel.h"
#include "devices/guest_clock.h"
#include "tests/support/fixture_files.h"

// The guest's file in folder; checkpoints with that spacing and memory limit.
inline Session start_pc_with_history(const ScratchFolder& folder, const std::string& guest,
                                     std::uint64_t spacing, std::size_t memory_limit)
{
    machine_kind = MachineKind::pc;
    guest_instructions = 0;
    instruction_count = 0;
    guest_clock().set_instructions(0);
    Session session;
    session.program_name = guest + ".com";
    session.program_image = read_whole_file(folder.path / session.program_name);
    std::fill(std::begin(guest_memory), std::end(guest_memory), std::uint8_t{0});
    std::copy(session.program_image.begin(), session.program_image.end(),
              guest_memory + linear_address(PC_PSP_SEGMENT, 0x0100));
    prepare_pc_machine(session.program_name, true);
    reset_pc_registers();
    history_kept = true;
    history_replayable = true;
    record_start_inputs();
    start_checkpoints(spacing, memory_limit);
    return session;
}

inline void end_pc_history()
{
    forget_checkpoints();
    forget_recorded_inputs();
    history_kept = false;
    machine_kind = MachineKind::subset;
}
