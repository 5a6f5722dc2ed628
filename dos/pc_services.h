// The BIOS and DOS services of the PC (-x) behind the vector table's stubs: when the
// CPU meets 0F FF nn (see rom_area.h) it calls host_service with service nn and the
// registers, then goes on with the stub's next instruction.
//
// The BIOS's services are bios_services.h's; DOS's are INT 20h (the end of the program),
// INT 21h (dos_calls.h), INT 29h (fast console output), INT 23h, 28h (nothing to do) and
// INT 2Fh, the multiplex, where nothing is installed: its registers come back as they
// were, which tells DPMI, XMS and the rest "not installed". Any other service is
// unsupported: the CPU reports it like an unknown opcode.
//
// A service's work moves the guest's clock on by the time the code it stands for would
// take (ServiceRegisters::work_ticks); what one call does is bounded (at most a segment
// of text, a folder of LARGEST_FOLDER entries, a DAC's worth of entries), so that no
// guest instruction makes the host work without end.
#pragma once

#include <array>
#include <cstdint>

#include "bios/bios_services.h"
#include "bios/service_registers.h"
#include "devices/pc_board.h"
#include "dos/dos_console.h"
#include "dos/dos_environment.h"
#include "dos/dos_files.h"
#include "dos/dos_memory.h"

// The running program as DOS keeps it.
struct DosProcess {
    std::uint16_t psp = 0;
    std::uint16_t dta_segment = 0, dta_offset = 0x80;  // the PSP's command tail until set
    bool break_check = false;
    std::uint8_t return_code = 0;
};

struct PcServices {
    PcBoard& board;
    std::uint8_t* memory;  // the guest's 1 MB
    DosArena arena;        // the program's memory, from dos_memory_initialise
    BiosState bios{};
    DosProcess process{};
    DosConsole console{};
    DosFiles files{};
    std::array<std::uint64_t, 256> dos_calls_refused{};  // functions DOS 5 has and Zembo does not, by AH
    // The last call waits for a key (INT 16h's or DOS's read): the CPU sleeps until an
    // interrupt and makes it again, which only a key typed can end.
    bool awaiting_key = false;
};

ServiceOutcome host_service(PcServices& pc, std::uint8_t service, ServiceRegisters& regs);

// The first megabyte as DOS hands it to a .COM program whose PSP is at psp: the vector
// table and the ROM area, the BIOS data area, the environment, the PSP (which copies
// vectors 22h-24h), and all memory from the PSP up owned by the program. Returns the
// arena for PcServices; the caller loads the program at psp:0100.
DosArena prepare_dos_memory(std::uint8_t* memory, std::uint16_t psp, const DosStart& start = {});

// The services for a program started at the arena's PSP, whose file is in the host's
// folder of guest_path (empty: no folder, the file functions find no path).
void start_dos_program(PcServices& pc, const std::string& guest_path);

// The program starts again in the memory it left (a reset of the guest): its files are
// closed, DOS's console and the BIOS's wait and mouse driver are as at a start; the
// folder, the clock and the date stay.
void restart_dos_program(PcServices& pc);
