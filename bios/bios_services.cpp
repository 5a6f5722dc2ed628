/*
 * Maps an interrupt number to the routine that serves it, handing over just the memory, board
 * devices and BiosState members which that routine works on.
 */
#include "bios/bios_services.h"

#include "bios/bios_keyboard.h"
#include "bios/video_bios.h"

std::optional<ServiceOutcome> bios_service(PcBoard& board, std::uint8_t* memory, BiosState& bios,
                                           std::uint8_t service, ServiceRegisters& regs)
{
    switch (service) {
    case 0x08:
        bios_clock_tick(memory, bios.date);
        return ServiceOutcome::done;
    case 0x09:
        // The byte is read from the port whether or not it yields a key, as a release or a prefix
        // does not.
        bios_keyboard_byte(memory, board.io_read(0x60));
        return ServiceOutcome::done;
    case 0x10:
        return video_bios_call(memory, board.vga(), regs);
    case 0x11:
        return equipment_call(memory, regs);
    case 0x12:
        return memory_size_call(memory, regs);
    case 0x15:
        return system_call(board, bios.wait, regs);
    case 0x16:
        return bios_keyboard_call(memory, regs);
    case 0x1A:
        return bios_clock_call(memory, bios.date, regs);
    // Must stay a case: the timer stub raises INT 1Ch, and default would call it no service.
    case 0x1C:
        return ServiceOutcome::done;
    case 0x33:
        return mouse_call(bios.mouse, regs);
    default:
        return std::nullopt;
    }
}
