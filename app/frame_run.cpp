#include "app/frame_run.h"

#include "app/pc_run_step.h"
#include "cpu/engine/run_stats.h"
#include "cpu/x86/pc_interface.h"
#include "debugger/run_request.h"
#include "devices/vga_timing.h"

namespace {

std::uint64_t target_frame = 0;
std::uint64_t target_tick = 0;
std::uint64_t start_count = 0;

GuestClock& pc_clock() { return pc_board->clock(); }

}  // namespace

void begin_frame_run()
{
    pc_clock().set_instructions(guest_instructions);
    const std::uint64_t now = pc_clock().now();
    target_frame = vga_frame_number(now);
    target_tick = vga_retrace_start_tick(target_frame);
    if (target_tick <= now)
        target_tick = vga_retrace_start_tick(++target_frame);
    start_count = instruction_count;
    if (pc_clock().counts_instructions())
        run_ends_at_guest_instruction = pc_clock().instructions_at(target_tick);
}

bool frame_goal_reached()
{
    if (run_ends_at_guest_instruction)
        return guest_instructions >= *run_ends_at_guest_instruction;
    pc_clock().set_instructions(guest_instructions);
    return pc_clock().now() >= target_tick;
}

void end_frame_run(bool reached)
{
    run_ends_at_guest_instruction.reset();
    if (reached)
        frame_report = {target_frame, instruction_count - start_count};
}
