/*
 * Takes pending interrupts between engine runs by working on a live copy of the register file, and
 * computes the guest time of an instruction inside a run.
 */
#include "cpu/x86/interrupts.h"

#include "cpu/engine/pc_state.h"
#include "cpu/x86/frame_split.h"
#include "cpu/x86/pc_interface.h"
#include "cpu/x86/stack.h"
#include "devices/guest_clock.h"

void take_interrupt(std::uint8_t vector)
{
    Live s = machine_live_from(cpu);
    enter_interrupt(s, vector, cpu.IP);
    if (frame_split_on) [[unlikely]]
        note_interrupt_entry_between(s, guest_clock().instructions());
    machine_store_live(s, cpu);
    // The handler's address is in transfer_target, and execution resumes from the register file.
    cpu.IP = transfer_target;
    cpu_halted = false;
    cpu_waits_for_key = false;
}

bool attend_to_interrupts()
{
    if (pc_board == nullptr)
        return false;
    const std::optional<std::uint8_t> pending = pc_board->pending_interrupt();
    if (!pending)
        return false;
    // Returns before the acknowledge, so the request is not consumed.
    if (cpu.IF == 0)
        return true;
    irq_vector_just_taken = pending;
    pc_board->acknowledge_interrupt();
    take_interrupt(*pending);
    return false;
}

std::uint64_t guest_instruction_at(const Op& op)
{
    // The budget counts down: start count 1000, budget 500 now 480, index 3 gives 1023.
    return run_start_count + static_cast<std::uint64_t>(run_start_budget - engine_budget) + op.index;
}

void clock_to_instruction(const Op& op) { guest_clock().set_instructions(guest_instruction_at(op)); }
