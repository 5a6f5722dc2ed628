// INT 21h on the PC (-x): DOS 5's functions that small programs use.
//
//   00h/4Ch end of the program   01h-0Ch console (dos_console.h)   0Dh disk reset
//   0Eh/19h select/get the drive (C: only)   1Ah/2Fh set/get the DTA
//   25h/35h set/get a vector   2Ah-2Dh date and time (the BIOS's clock)   2Eh/54h verify
//   30h version 5.0   33h Ctrl-Break check, boot drive, true version
//   3Ch-44h, 4Eh, 4Fh, 56h, 57h files and IOCTL (dos_files.h)
//   48h-4Ah memory (dos_memory.h)   50h/51h/62h set/get the PSP
// A function DOS 5 has and Zembo does not returns CF set and AX = 1 (invalid function)
// and is counted in dos_calls_refused; one DOS 5 does not have returns AL = 0, the
// rest as it was, as DOS 5 does.
#pragma once

#include "bios/service_registers.h"

struct PcServices;

ServiceOutcome dos_call(PcServices& pc, ServiceRegisters& regs);
