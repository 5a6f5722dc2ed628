#include "dos/pc_services.h"

#include <string>
#include <utility>

#include "bios/bios_data_area.h"
#include "bios/rom_area.h"
#include "dos/dos_calls.h"
#include "dos/program_segment_prefix.h"

ServiceOutcome host_service(PcServices& pc, std::uint8_t service, ServiceRegisters& regs)
{
    regs.work_ticks = 0;
    ServiceOutcome outcome = ServiceOutcome::unsupported;
    switch (service) {
    case 0x20:
        outcome = ServiceOutcome::end_program;
        break;
    case 0x21:
        outcome = dos_call(pc, regs);
        break;
    case 0x29:
        outcome = fast_console_output(pc, regs);
        break;
    case 0x23:
    case 0x28:
    case 0x2F:
        outcome = ServiceOutcome::done;
        break;
    default:
        outcome = bios_service(pc.board, pc.memory, pc.bios, service, regs).value_or(ServiceOutcome::unsupported);
        break;
    }
    pc.board.clock().add_work(regs.work_ticks);
    // Every wait but INT 15h's timed one waits for a key: the keyboard's and DOS's reads.
    pc.awaiting_key = outcome == ServiceOutcome::wait && service != 0x15;
    return outcome;
}

DosArena prepare_dos_memory(std::uint8_t* memory, std::uint16_t psp, const DosStart& start)
{
    install_rom_area(memory);
    bda_initialise(memory);
    build_program_segment_prefix(memory, psp);
    DosArena arena = dos_memory_initialise(memory, psp);
    arena.first_block = write_environment(memory, psp, start);
    return arena;
}

void start_dos_program(PcServices& pc, const std::string& guest_path)
{
    restart_dos_program(pc);
    if (!guest_path.empty())
        pc.files.open_folder(guest_path);
}

void restart_dos_program(PcServices& pc)
{
    pc.files.close_files();
    std::string printed = std::move(pc.console.printed);  // the end report shows it all
    pc.console = DosConsole{};
    pc.console.printed = std::move(printed);
    pc.process = DosProcess{};
    pc.process.psp = pc.process.dta_segment = pc.arena.owner;
    pc.bios.wait = BiosWait{};
    pc.bios.mouse = MouseDriver{};
    pc.awaiting_key = false;
}
