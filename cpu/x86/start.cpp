#include "cpu/x86/start.h"

#include <array>
#include <memory>
#include <vector>

#include "cpu/engine/cpu_state.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/operands.h"
#include "cpu/x86/interrupts.h"
#include "cpu/x86/pc_interface.h"
#include "bios/bios_data_area.h"
#include "bios/video_bios.h"
#include "cpu/engine/vga_window.h"
#include "host/clock.h"
#include "devices/guest_clock.h"

namespace {

std::unique_ptr<PcBoard> board;
std::unique_ptr<PcServices> services;

}  // namespace

void prepare_pc_machine(const std::string& guest_path, bool sound_blaster)
{
    DosStart start;
    start.sound_blaster = sound_blaster;
    if (!guest_path.empty())
        start.program_path = dos_program_path(guest_path);
    const DosArena arena = prepare_dos_memory(guest_memory, PC_PSP_SEGMENT, start);
    // A restart (Backspace) keeps the DOS calls refused so far for the end's report.
    const std::array<std::uint64_t, 256> refused = services ? services->dos_calls_refused : std::array<std::uint64_t, 256>{};
    board = std::make_unique<PcBoard>(guest_clock());
    // The devices start now, as the BIOS leaves them: at guest time 0 for a first start,
    // later for a restart (guest time never goes back).
    std::vector<std::uint8_t> fresh;
    StateWriter out(fresh);
    board->save(out);
    StateReader in(fresh.data(), fresh.size());
    board->load(in, static_cast<std::int64_t>(guest_clock().now()));
    services = std::make_unique<PcServices>(PcServices{*board, guest_memory, arena});
    board->set_memory(guest_memory);
    services->dos_calls_refused = refused;
    start_dos_program(*services, guest_path);
    // The BIOS's clock starts at the host's date and time of day, except under
    // instruction time, where a run must not depend on when it is made.
    if (!guest_clock().counts_instructions()) {
        bda_set_tick_count(guest_memory, local_time_of_day_ticks());
        const LocalDate today = local_date();
        services->bios.date = {today.year, today.month, today.day};
    }
    pc_board = board.get();
    pc_services = services.get();
    pc_vga = &board->vga();
    pc_vga->on_window_change(route_vga_window);
    video_bios_start(guest_memory, *pc_vga);
    route_vga_window(*pc_vga);
}

void reset_pc_registers()
{
    cpu_reset();
    const std::uint16_t psp = PC_PSP_SEGMENT;
    cpu.CS = cpu.DS = cpu.ES = cpu.SS = psp;
    ext = PcCpuState{};
    x87_unit = fpu_power_on();
    cpu_halted = false;
    cpu_waits_for_key = false;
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
    if (services)
        restart_dos_program(*services);
    guest_memory[linear_address(psp, 0xFFFE)] = 0;
    guest_memory[linear_address(psp, 0xFFFF)] = 0;
    refresh_segment_bases();
}
