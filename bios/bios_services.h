// The BIOS of the PC (-x) behind the vector table's stubs (rom_area.h), and the state it
// keeps beside the data area:
//
//   08h timer tick (bios_clock.h)          09h keyboard byte from port 0x60
//   10h video (video_bios.h)               11h equipment, 12h memory size, 15h system
//   16h keyboard (bios_keyboard.h)         1Ah time and date (bios_clock.h)
//   1Ch the user timer hook: nothing       33h the mouse driver (mouse_driver.h)
// Every other vector is no BIOS service (bios_service returns nullopt), and a function
// that a BIOS service does not provide is unsupported: the CPU reports it like an
// unknown opcode.
#pragma once

#include <cstdint>
#include <optional>

#include "bios/bios_clock.h"
#include "bios/mouse_driver.h"
#include "bios/service_registers.h"
#include "bios/system_services.h"
#include "devices/pc_board.h"

struct BiosState {
    CalendarDate date;  // moved on by the tick count's midnight
    BiosWait wait;
    MouseDriver mouse;
};

std::optional<ServiceOutcome> bios_service(PcBoard& board, std::uint8_t* memory, BiosState& bios,
                                           std::uint8_t service, ServiceRegisters& regs);
