/*
 * Connects guest memory at A0000-BFFFF to the VGA by marking its bytes' attributes. Each routing
 * starts from cleared marks, then marks either the linear window or the planar one; load_noticed
 * and planar_store carry single bytes over the VGA's bus.
 */
#include "cpu/engine/vga_window.h"

#include <algorithm>

#include "cpu/engine/engine_stops.h"
#include "devices/vga/vga.h"

namespace {

constexpr std::uint32_t ROUTED_BASE = 0xA0000;
constexpr std::uint32_t ROUTED_END = 0xC0000;

void clear_routing()
{
    planar_window_routed = false;
    refresh_loads_noticed();
    // Only the two VGA bits go: watches and other marks on these bytes outlive a mode change.
    for (std::uint32_t a = ROUTED_BASE; a < ROUTED_END; ++a)
        memory_attributes[a] &= static_cast<std::uint8_t>(~(attribute::VGA | attribute::PLANAR));
}

}  // namespace

void route_vga_window(Vga& vga)
{
    clear_routing();
    const VgaWindow w = vga.window();
    if (w.linear) {
        std::copy_n(vga.memory().begin(), VGA_WINDOW_SIZE, guest_memory + VGA_WINDOW_BASE);
        display_buffer = vga.memory().data();
        for (std::uint32_t k = 0; k < VGA_WINDOW_SIZE; ++k)
            memory_attributes[VGA_WINDOW_BASE + k] |= attribute::VGA;
        return;
    }
    for (std::uint32_t a = w.base; a < w.base + w.size; ++a)
        memory_attributes[a] |= attribute::PLANAR;
    // Without this flag and the refresh, load_pc would skip the attributes and read guest memory.
    planar_window_routed = true;
    refresh_loads_noticed();
}

void unroute_vga_window()
{
    clear_routing();
    display_buffer = nullptr;
}

void load_noticed()
{
    std::uint32_t value = 0;
    for (unsigned k = 0; k < noticed_load.bytes; ++k) {
        const std::uint32_t at = wrap_address(noticed_load.address + k);
        std::uint8_t byte = guest_memory[at];
        if (pc_vga != nullptr && !noticed_load.as_it_is && (memory_attributes[at] & attribute::PLANAR) != 0)
            byte = pc_vga->bus_read(at).value_or(byte);
        // Told after the bus read, so the listener gets the byte the CPU gets.
        if ((memory_attributes[at] & attribute::LOAD) != 0)
            byte_loaded(at, byte);
        value |= std::uint32_t{byte} << (8 * k);
    }
    noticed_load.value = value;
}

void planar_store(std::uint32_t linear, std::uint8_t value)
{
    if (pc_vga != nullptr)
        pc_vga->bus_write(linear, value);
}
