/*
 * Serves BIOS and DOS interrupts in host code. host_service looks the interrupt number up in a
 * table of handlers, which work on guest memory and the register copy and report whether the call
 * was supported. prepare_dos_memory lays out the memory that they read.
 */
#include "platform/pc_services.h"

#include <array>

#include "platform/bios.h"
#include "platform/bios_data_area.h"
#include "platform/bios_keyboard.h"
#include "platform/guest_bytes.h"
#include "platform/program_segment_prefix.h"
#include "platform/rom_area.h"
#include "platform/video_bios.h"

namespace {

using Service = ServiceOutcome (*)(PcServices&, ServiceRegisters&);

ServiceOutcome timer_tick(PcServices& pc, ServiceRegisters&)
{
    bios_timer_tick(pc.memory);
    return ServiceOutcome::done;
}

ServiceOutcome keyboard_byte(PcServices& pc, ServiceRegisters&)
{
    // The scan code is read through the board's port, as a guest handler would do, so the keyboard
    // controller sees the read.
    bios_keyboard_byte(pc.memory, pc.board.io_read(0x60));
    return ServiceOutcome::done;
}

ServiceOutcome video(PcServices& pc, ServiceRegisters& regs) { return video_bios_call(pc.memory, regs); }

ServiceOutcome keyboard(PcServices& pc, ServiceRegisters& regs) { return bios_keyboard_call(pc.memory, regs); }

// AH = 0: CX:DX the ticks since midnight, AL the midnight flag, which reading clears.
// AH = 1: sets the count from CX:DX.
ServiceOutcome time_of_day(PcServices& pc, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x00: {
        const std::uint32_t ticks = bda_tick_count(pc.memory);
        // The count is split high word first: 0x00018000 gives CX = 1 and DX = 0x8000.
        regs.cx = static_cast<std::uint16_t>(ticks >> 16);
        regs.dx = static_cast<std::uint16_t>(ticks);
        regs.set_al(pc.memory[bda::MIDNIGHT_FLAG]);
        // Cleared only after AL has its copy, so one midnight is reported once.
        pc.memory[bda::MIDNIGHT_FLAG] = 0;
        return ServiceOutcome::done;
    }
    case 0x01:
        bda_set_tick_count(pc.memory, std::uint32_t{regs.cx} << 16 | regs.dx);
        pc.memory[bda::MIDNIGHT_FLAG] = 0;
        return ServiceOutcome::done;
    default:
        return ServiceOutcome::unsupported;
    }
}

// The user timer hook, Ctrl-Break, DOS idle and the multiplex call: no one is there,
// which leaves the registers as they were ("not installed" for the multiplex).
ServiceOutcome nothing(PcServices&, ServiceRegisters&) { return ServiceOutcome::done; }

ServiceOutcome dos(PcServices& pc, ServiceRegisters& regs)
{
    // Used by AH = 25h and 35h, where AL is an interrupt number: 21h gives address 0x84.
    const std::uint32_t vector = regs.al() * 4u;
    switch (regs.ah()) {
    case 0x25:
        store_far_pointer(pc.memory, vector, regs.ds, regs.dx);
        return ServiceOutcome::done;
    case 0x35:
        // The offset is the low word and the segment the high one, the order store_far_pointer's
        // counterpart must match.
        regs.bx = load_word(pc.memory, vector);
        regs.es = load_word(pc.memory, vector + 2);
        return ServiceOutcome::done;
    default:
        return dos_memory_call(pc.memory, pc.arena, regs);
    }
}

ServiceOutcome mouse(PcServices&, ServiceRegisters& regs)
{
    // AX carries both the function number and the answer; no other register is passed on.
    regs.ax = mouse_driver_call(regs.ax);
    return ServiceOutcome::done;
}

// Built at compile time. Entries not set here stay null, which host_service reports as
// unsupported. The index is a byte, so 256 entries cover every value without a range check.
constexpr std::array<Service, 256> SERVICES = [] {
    std::array<Service, 256> table{};
    table[0x08] = timer_tick;
    table[0x09] = keyboard_byte;
    table[0x10] = video;
    table[0x16] = keyboard;
    table[0x1A] = time_of_day;
    table[0x1C] = nothing;
    table[0x21] = dos;
    table[0x23] = nothing;
    table[0x28] = nothing;
    table[0x2F] = nothing;
    table[0x33] = mouse;
    return table;
}();

}  // namespace

ServiceOutcome host_service(PcServices& pc, std::uint8_t service, ServiceRegisters& regs)
{
    const Service handler = SERVICES[service];
    return handler != nullptr ? handler(pc, regs) : ServiceOutcome::unsupported;
}

// Writes the ROM area, the BIOS data area and the program segment prefix before the DOS arena is
// set up from the same psp. The arena is returned and not kept here, so the caller must hold on to
// it.
DosArena prepare_dos_memory(std::uint8_t* memory, std::uint16_t psp)
{
    install_rom_area(memory);
    bda_initialise(memory);
    build_program_segment_prefix(memory, psp);
    return dos_memory_initialise(memory, psp);
}
