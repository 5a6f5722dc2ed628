// INT 10h on the PC (-x), over the guest's 1 MB and the VGA adapter. Modes 3 and 0x13
// as without -x (the adapter and the host window follow), plus the BIOS data area's
// mode, columns and cursor; in mode 0x13 the text functions draw into the guest's
// A000 segment, and the picture (vga_window) is refreshed from it.
//
//   AH = 00h set mode (3, 0x13)          AH = 02h/03h set/get cursor (page 0)
//   AH = 09h/0Ah characters at cursor    AH = 0Eh teletype      AH = 0Fh get mode
//   AX = 1010h/1012h set DAC entry/block AX = 1015h/1017h read DAC entry/block
//   AX = 1130h font information
// Anything else is unsupported, and so is text output in mode 3 (the console's).
#pragma once

#include <cstdint>

#include "bios/service_registers.h"

ServiceOutcome video_bios_call(std::uint8_t* memory, ServiceRegisters& regs);
