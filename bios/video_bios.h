// INT 10h on the PC (-x): the VGA BIOS over the guest's 1 MB and the VGA.
//
//   00h set mode (00h-07h, 0Dh-13h; AL bit 7 keeps memory; unknown modes change nothing)
//   01h cursor shape  02h/03h set/get cursor  05h active page  06h/07h scroll up/down
//   08h read character  09h/0Ah write characters  0Bh border and CGA palette
//   0Ch/0Dh write/read pixel  0Eh teletype  0Fh get mode  10h palette registers and DAC
//   11h fonts (loads into plane 2, graphics fonts, 1130h information)  12h BL=10h and the
//   scan-line and enable calls  13h write string  1Ah display combination (VGA colour)
//   1Bh state information  4Fh VESA: absent, AX is left as it is
// Any other function is unsupported.
#pragma once

#include <cstdint>

#include "bios/service_registers.h"

class Vga;

ServiceOutcome video_bios_call(std::uint8_t* memory, Vga& vga, ServiceRegisters& regs);

// The BIOS's power-on mode 3 on a PC just built, and its 8x14 font at F000:C000 beside
// the ROM area's (install_rom_area) 8x8 and 8x16 ones.
void video_bios_start(std::uint8_t* memory, Vga& vga);
