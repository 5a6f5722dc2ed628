#include "dos/pc_services.h"

#include <array>

#include "bios/subset_bios.h"
#include "bios/bios_data_area.h"
#include "bios/bios_keyboard.h"
#include "devices/guest_bytes.h"
#include "dos/program_segment_prefix.h"
#include "bios/rom_area.h"
#include "bios/video_bios.h"

namespace {

using Service = ServiceOutcome (*)(PcServices&, ServiceRegisters&);

ServiceOutcome timer_tick(PcServices& pc, ServiceRegisters&)
{
    bios_timer_tick(pc.memory);
    return ServiceOutcome::done;
}

ServiceOutcome keyboard_byte(PcServices& pc, ServiceRegisters&)
{
    bios_keyboard_byte(pc.memory, pc.board.io_read(0x60));
    return ServiceOutcome::done;
}

ServiceOutcome video(PcServices& pc, ServiceRegisters& regs) { return video_bios_call(pc.memory, pc.board.vga(), regs); }

ServiceOutcome keyboard(PcServices& pc, ServiceRegisters& regs) { return bios_keyboard_call(pc.memory, regs); }

// AH = 0: CX:DX the ticks since midnight, AL the midnight flag, which reading clears.
// AH = 1: sets the count from CX:DX.
ServiceOutcome time_of_day(PcServices& pc, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x00: {
        const std::uint32_t ticks = bda_tick_count(pc.memory);
        regs.cx = static_cast<std::uint16_t>(ticks >> 16);
        regs.dx = static_cast<std::uint16_t>(ticks);
        regs.set_al(pc.memory[bda::MIDNIGHT_FLAG]);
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

ServiceOutcome end_program(PcServices&, ServiceRegisters&) { return ServiceOutcome::end_program; }

std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) { return (std::uint32_t{segment} << 4) + offset; }

// AH = 09h: the text at DS:DX up to the first "$" (not printed), at most one segment.
void print_dollar_string(PcServices& pc, const ServiceRegisters& regs)
{
    for (std::uint32_t k = 0; k < 0x10000; ++k) {
        const std::uint8_t c = pc.memory[linear(regs.ds, static_cast<std::uint16_t>(regs.dx + k)) & 0xFFFFF];
        if (c == '$')
            return;
        std::fputc(c, pc.console);
    }
}

// AH = 40h: CX bytes from DS:DX to handle BX. Standard output and standard error are
// the console; other handles are not open.
ServiceOutcome write_handle(PcServices& pc, ServiceRegisters& regs)
{
    if (regs.bx != 1 && regs.bx != 2) {
        regs.cf = true;
        regs.ax = 6;  // invalid handle
        return ServiceOutcome::done;
    }
    for (std::uint32_t k = 0; k < regs.cx; ++k)
        std::fputc(pc.memory[linear(regs.ds, static_cast<std::uint16_t>(regs.dx + k)) & 0xFFFFF], pc.console);
    std::fflush(pc.console);
    regs.cf = false;
    regs.ax = regs.cx;
    return ServiceOutcome::done;
}

// AH = 2Ch: CH:CL:DH.DL from the BIOS tick count, as DOS derives it, so that the time
// follows guest time.
void time_of_day_from_ticks(PcServices& pc, ServiceRegisters& regs)
{
    const std::uint64_t hundredths = std::uint64_t{bda_tick_count(pc.memory)} * 65536 * 100 / 1193182;
    regs.cx = static_cast<std::uint16_t>((hundredths / 360000 % 24) << 8 | (hundredths / 6000 % 60));
    regs.dx = static_cast<std::uint16_t>((hundredths / 100 % 60) << 8 | (hundredths % 100));
}

ServiceOutcome refuse_dos_call(PcServices& pc, ServiceRegisters& regs)
{
    ++pc.dos_calls_refused[regs.ah()];
    regs.cf = true;
    regs.ax = 1;  // invalid function
    return ServiceOutcome::done;
}

ServiceOutcome dos(PcServices& pc, ServiceRegisters& regs)
{
    const std::uint32_t vector = regs.al() * 4u;
    switch (regs.ah()) {
    case 0x00:
    case 0x4C:
        return ServiceOutcome::end_program;
    case 0x02:
        std::fputc(static_cast<std::uint8_t>(regs.dx), pc.console);
        std::fflush(pc.console);
        regs.set_al(static_cast<std::uint8_t>(regs.dx));
        return ServiceOutcome::done;
    case 0x09:
        print_dollar_string(pc, regs);
        std::fflush(pc.console);
        regs.set_al('$');
        return ServiceOutcome::done;
    case 0x40:
        return write_handle(pc, regs);
    case 0x2C:
        time_of_day_from_ticks(pc, regs);
        return ServiceOutcome::done;
    case 0x25:
        store_far_pointer(pc.memory, vector, regs.ds, regs.dx);
        return ServiceOutcome::done;
    case 0x35:
        regs.bx = load_word(pc.memory, vector);
        regs.es = load_word(pc.memory, vector + 2);
        return ServiceOutcome::done;
    case 0x48:
    case 0x49:
    case 0x4A:
        return dos_memory_call(pc.memory, pc.arena, regs);
    default:
        return refuse_dos_call(pc, regs);
    }
}

ServiceOutcome mouse(PcServices&, ServiceRegisters& regs)
{
    regs.ax = mouse_driver_call(regs.ax);
    return ServiceOutcome::done;
}

constexpr std::array<Service, 256> SERVICES = [] {
    std::array<Service, 256> table{};
    table[0x08] = timer_tick;
    table[0x09] = keyboard_byte;
    table[0x10] = video;
    table[0x16] = keyboard;
    table[0x1A] = time_of_day;
    table[0x1C] = nothing;
    table[0x20] = end_program;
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

DosArena prepare_dos_memory(std::uint8_t* memory, std::uint16_t psp)
{
    install_rom_area(memory);
    bda_initialise(memory);
    build_program_segment_prefix(memory, psp);
    return dos_memory_initialise(memory, psp);
}
