#include "cpu/x86/start.h"

#include <memory>

#include "cpu/engine/cpu_state.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/operands.h"
#include "cpu/x86/interrupts.h"
#include "cpu/x86/pc_interface.h"
#include "bios/bios_data_area.h"
#include "host/clock.h"
#include "devices/guest_clock.h"

namespace {

std::unique_ptr<PcBoard> board;
std::unique_ptr<PcServices> services;

}  // namespace

void prepare_pc_machine()
{
    const DosArena arena = prepare_dos_memory(guest_memory, PC_PSP_SEGMENT);
    // The BIOS's clock starts at the host's time of day, except under instruction time,
    // where a run must not depend on when it is made.
    if (!guest_clock().counts_instructions())
        bda_set_tick_count(guest_memory, local_time_of_day_ticks());
    board = std::make_unique<PcBoard>(guest_clock());
    services = std::make_unique<PcServices>(PcServices{*board, guest_memory, arena});
    board->set_memory(guest_memory);
    pc_board = board.get();
    pc_services = services.get();
}

void reset_pc_registers()
{
    cpu_reset();
    const std::uint16_t psp = PC_PSP_SEGMENT;
    cpu.CS = cpu.DS = cpu.ES = cpu.SS = psp;
    ext = PcCpuState{};
    x87_unit = fpu_power_on();
    cpu_halted = false;
    for (std::uint16_t& high : register_high)
        high = 0;
    cpu.AX = cpu.BX = 0;
    cpu.CX = 0x00FF;
    cpu.DX = psp;
    cpu.SI = 0x0100;
    cpu.DI = 0xFFFE;
    cpu.BP = 0x091C;
    cpu.SP = 0xFFFE;
    cpu.IP = 0x0100;
    cpu.IF = 1;
    cpu.ZF = cpu.PF = 0;  // FLAGS = 0202h, as DOS starts a program
    guest_memory[linear_address(psp, 0xFFFE)] = 0;
    guest_memory[linear_address(psp, 0xFFFF)] = 0;
    refresh_segment_bases();
}
