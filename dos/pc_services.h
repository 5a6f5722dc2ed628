// The BIOS and DOS services of the PC (-x) behind the vector table's stubs: when the
// CPU meets 0F FF nn (see rom_area.h) it calls host_service with service nn and the
// registers, then goes on with the stub's next instruction.
//
//   08h timer tick (the count at 0040:006C)   09h keyboard byte from port 0x60
//   10h video (video_bios.h)                  16h keyboard (bios_keyboard.h)
//   1Ah AH = 0/1 get/set the tick count       1Ch, 23h, 28h, 2Fh: nothing to do
//   20h the end of the program              33h the mouse driver, as without -x
//   21h AH = 00h/4Ch end of the program, 02h/09h/40h console output, 25h/35h set/get
//       vector, 2Ch the time, 48h/49h/4Ah memory (dos_memory.h)
// Any other DOS function returns CF set and AX = 1 (invalid function), as DOS does, and
// is counted in dos_calls_refused. Every other service, and every other function of the
// BIOS's, is unsupported: the CPU reports it like an unknown opcode.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "dos/dos_memory.h"
#include "devices/pc_board.h"
#include "bios/service_registers.h"

struct PcServices {
    PcBoard& board;
    std::uint8_t* memory;  // the guest's 1 MB
    DosArena arena;        // the program's memory, from dos_memory_initialise
    std::FILE* console = stdout;  // where the DOS output functions write
    std::array<std::uint64_t, 256> dos_calls_refused{};  // by AH
};

ServiceOutcome host_service(PcServices& pc, std::uint8_t service, ServiceRegisters& regs);

// The first megabyte as DOS hands it to a .COM program whose PSP is at psp: the vector
// table and the ROM area, the BIOS data area, the PSP (which copies vectors 22h-24h),
// and all memory from the PSP up owned by the program. Returns the arena for PcServices;
// the caller loads the program at psp:0100.
DosArena prepare_dos_memory(std::uint8_t* memory, std::uint16_t psp);
