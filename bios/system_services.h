// The PC's (-x) configuration and system services: INT 11h (the equipment word), INT 12h
// (the memory below 640 KB) and INT 15h's functions that small programs use.
#pragma once

#include <cstdint>
#include <optional>

#include "bios/service_registers.h"
#include "devices/pc_board.h"

// INT 15h AH = 86h in progress: the guest tick at which the wait ends.
struct BiosWait {
    std::optional<std::uint64_t> until;
};

// INT 11h: AX the equipment word of the data area (0x410). INT 12h: AX the KB below 640 KB.
ServiceOutcome equipment_call(const std::uint8_t* memory, ServiceRegisters& regs);
ServiceOutcome memory_size_call(const std::uint8_t* memory, ServiceRegisters& regs);

// INT 15h. AH = 4Fh (the keyboard intercept): CF set, the key goes on as it is.
// AH = 86h: waits CX:DX microseconds of guest time; the CPU sleeps through the timer
// interrupts that fall within the wait (the call is made again after each), and the rest
// of it, when no interrupt can come before its end, is the call's work (regs.work_ticks).
// AH = 88h: AX = 0, no memory above 1 MB. AH = C0h: ES:BX the system configuration table.
// Any other function: CF set and AH = 86h, the BIOS's "not supported".
ServiceOutcome system_call(PcBoard& board, BiosWait& wait, ServiceRegisters& regs);
