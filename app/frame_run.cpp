#include "app/frame_run.h"

#include "app/pc_run_step.h"
#include "cpu/engine/run_stats.h"
#include "cpu/x86/frame_split.h"
#include "cpu/x86/pc_interface.h"
#include "debugger/run_request.h"

namespace {

Vga::Retrace goal{};
std::uint64_t last_look = 0;  // the tick of the run's start or of its last goal check
std::uint64_t start_count = 0;

GuestClock& pc_clock() { return pc_board->clock(); }

std::uint64_t look_at_clock()
{
    pc_clock().set_instructions(guest_instructions);
    return pc_clock().now();
}

void aim_at_goal()
{
    if (pc_clock().counts_instructions())
        run_ends_at_guest_instruction = pc_clock().instructions_at(goal.tick);
}

}  // namespace

void begin_frame_run()
{
    last_look = look_at_clock();
    goal = pc_board->vga().next_retrace(last_look);
    start_count = instruction_count;
    aim_at_goal();
    begin_frame_split(guest_instructions);
    frame_split_on = true;
}

bool frame_goal_reached()
{
    const std::uint64_t now = look_at_clock();
    // With the timing unchanged this is the goal again; after a change, the first
    // retrace since the last look in the new timing.
    const Vga::Retrace again = pc_board->vga().next_retrace(last_look);
    last_look = now;
    if (again.tick != goal.tick) {
        goal = again;
        aim_at_goal();
    }
    return now >= goal.tick;
}

void end_frame_run(bool reached)
{
    run_ends_at_guest_instruction.reset();
    frame_split_on = false;
    const FrameSplit split = end_frame_split(guest_instructions);
    if (reached)
        frame_report = {goal.frame, instruction_count - start_count, split.waiting, split.interrupts};
}
