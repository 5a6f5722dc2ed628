#include "bios/video_bios.h"

#include <algorithm>

#include "bios/subset_bios.h"
#include "bios/bios_data_area.h"
#include "bios/graphics_text.h"
#include "devices/guest_bytes.h"
#include "bios/rom_area.h"
#include "devices/vga_adapter.h"

namespace {

constexpr std::uint32_t GRAPHICS_WINDOW = 0xA0000;
constexpr std::uint16_t CURSOR_SHAPE = 0x0607;  // lines 6-7 of the cell
// The guest time one DAC byte takes the BIOS's loop of OUTs to the adapter, in PIT
// ticks (about 0.84 us): a block of entries is as long as writing or reading it.
constexpr std::uint64_t DAC_BYTE_TICKS = 1;

bool in_graphics_mode(const std::uint8_t* memory) { return memory[bda::VIDEO_MODE] == 0x13; }

std::uint8_t* guest_window(std::uint8_t* memory) { return memory + GRAPHICS_WINDOW; }

void show_guest_window(const std::uint8_t* memory)
{
    std::copy_n(memory + GRAPHICS_WINDOW, VGA_WINDOW_BYTES, vga_window);
}

ServiceOutcome set_mode(std::uint8_t* memory, ServiceRegisters& regs)
{
    const std::uint8_t mode = regs.al();
    if (mode != 0x03 && mode != 0x13)
        return ServiceOutcome::unsupported;
    bios_video_call(regs.ax);  // the adapter and the host window, as without -x
    bda_set_video_mode(memory, mode, mode == 0x13 ? TEXT_COLUMNS_13H : 80);
    if (mode == 0x13)
        std::fill_n(guest_window(memory), VGA_WINDOW_BYTES, std::uint8_t{0});
    return ServiceOutcome::done;
}

// The DAC is reached through its ports, so that its indexes end where a real BIOS
// leaves them.
void write_dac(std::uint8_t index, const std::uint8_t* rgb, std::uint16_t count)
{
    dac_port_write(0x3C8, index);
    for (std::uint32_t n = 0; n < count * 3u; ++n)
        dac_port_write(0x3C9, rgb[n]);
}

void read_dac(std::uint8_t index, std::uint8_t* rgb, std::uint16_t count)
{
    dac_port_write(0x3C7, index);
    for (std::uint32_t n = 0; n < count * 3u; ++n)
        rgb[n] = dac_port_read(0x3C9);
}

ServiceOutcome dac_function(std::uint8_t* memory, ServiceRegisters& regs)
{
    // Blocks of CX entries at ES:DX; one that would run past 1 MB is refused.
    const std::uint32_t table = linear_address(regs.es, regs.dx);
    const bool block = regs.al() == 0x12 || regs.al() == 0x17;
    if (block && table + regs.cx * 3u > GUEST_MEMORY_BYTES)
        return ServiceOutcome::unsupported;
    switch (regs.al()) {
    case 0x10: {
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(regs.dx >> 8), static_cast<std::uint8_t>(regs.cx >> 8),
                                     static_cast<std::uint8_t>(regs.cx)};
        write_dac(regs.bl(), rgb, 1);
        return ServiceOutcome::done;
    }
    case 0x12:
        write_dac(regs.bl(), memory + table, regs.cx);
        regs.work_ticks += regs.cx * 3u * DAC_BYTE_TICKS;
        return ServiceOutcome::done;
    case 0x15: {
        std::uint8_t rgb[3];
        read_dac(regs.bl(), rgb, 1);
        regs.dx = static_cast<std::uint16_t>((regs.dx & 0x00FF) | rgb[0] << 8);
        regs.cx = static_cast<std::uint16_t>(rgb[1] << 8 | rgb[2]);
        return ServiceOutcome::done;
    }
    case 0x17:
        read_dac(regs.bl(), memory + table, regs.cx);
        regs.work_ticks += regs.cx * 3u * DAC_BYTE_TICKS;
        return ServiceOutcome::done;
    default:
        return ServiceOutcome::unsupported;
    }
}

}  // namespace

ServiceOutcome video_bios_call(std::uint8_t* memory, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x00:
        return set_mode(memory, regs);
    case 0x02:  // DL column and DH row lie in the data area in that order
        store_word(memory, bda::CURSOR_POSITION, regs.dx);
        return ServiceOutcome::done;
    case 0x03:
        regs.dx = load_word(memory, bda::CURSOR_POSITION);
        regs.cx = CURSOR_SHAPE;
        return ServiceOutcome::done;
    case 0x09:
    case 0x0A:
    case 0x0E:
        if (!in_graphics_mode(memory))
            return ServiceOutcome::unsupported;
        if (regs.ah() == 0x0E)
            teletype_13h(memory, guest_window(memory), regs.al(), regs.bl());
        else
            write_characters_13h(memory, guest_window(memory), regs.al(), regs.bl(), regs.cx);
        show_guest_window(memory);
        return ServiceOutcome::done;
    case 0x0F:
        regs.ax = static_cast<std::uint16_t>(memory[bda::VIDEO_COLUMNS] << 8 | memory[bda::VIDEO_MODE]);
        regs.bx &= 0x00FF;  // page 0
        return ServiceOutcome::done;
    case 0x10:
        return dac_function(memory, regs);
    case 0x11:
        return regs.al() == 0x30 ? font_information(memory, regs) : ServiceOutcome::unsupported;
    default:
        return ServiceOutcome::unsupported;
    }
}
