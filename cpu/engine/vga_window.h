// How the -x machine's memory reaches the VGA: the window's bytes carry attribute::VGA
// (mode 13h's chained stores go straight into the VGA's memory, as without -x into the
// subset's picture) or attribute::PLANAR (every load and store goes through the VGA's
// graphics controller). The engine's loads of the -x CPU come through load_pc, which also
// tells the debugger of the loads it watches and the byte map of the guest's bytes read.
#pragma once

#include "cpu/engine/live_state.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/operands.h"

class Vga;

// The VGA's window changed: the attributes and the display copy follow. In the linear
// window the guest's A0000-AFFFF are first filled from the VGA's memory, which the
// engine's loads read there.
void route_vga_window(Vga& vga);

// Routes nothing to a VGA any more (the subset machine, a test's end).
void unroute_vga_window();

// Whether any byte carries attribute::PLANAR; loads_noticed: or attribute::LOAD. While
// neither does (mode 13h, no watch on reads, no byte map), a load looks at this one flag
// rather than at its bytes' attributes.
inline bool planar_window_routed = false;
inline bool loads_noticed = false;
// The guest's megabyte while no byte has attribute::LOAD, for the x87's operands, which
// read guest memory as it is (never through the graphics controller); null otherwise.
inline const std::uint8_t* unheard_loads_memory = guest_memory;
inline void refresh_loads_noticed()
{
    loads_noticed = planar_window_routed || load_attributes_marked;
    unheard_loads_memory = load_attributes_marked ? nullptr : guest_memory;
}

// Whether a load of T from linear touches a byte that must be heard of; one that wraps
// at 1 MB is taken as one.
template <OperandWidth T>
inline bool load_is_noticed(std::uint32_t linear)
{
    constexpr std::uint8_t heard = attribute::PLANAR | attribute::LOAD | attribute::WRAP;
    const std::uint8_t* attributes = memory_attributes + wrap_address(linear);
    if constexpr (sizeof(T) == 1) {
        return (*attributes & heard) != 0;
    } else {
        T all;
        std::memcpy(&all, attributes, sizeof(T));
        return (all & static_cast<T>(heard * static_cast<T>(0x01010101))) != 0;
    }
}

// A load that must be heard of, handed to load_noticed: the bytes from address on (each
// wrapped at 1 MB), little-endian into value, through the graphics controller where the
// window is planar, unless the load reads guest memory as it is.
struct NoticedLoad {
    std::uint32_t address;
    std::uint32_t value;
    std::uint8_t bytes;
    bool as_it_is = false;
};
inline NoticedLoad noticed_load{};

// The rare side of a load, as store_noticed is of a store: it takes nothing in registers
// and keeps all of the caller's, so that the handlers that load need no stack frame.
[[gnu::cold, gnu::noinline]] __attribute__((preserve_most)) void load_noticed();

[[gnu::cold, gnu::noinline]] void planar_store(std::uint32_t linear, std::uint8_t value);

template <OperandWidth T>
inline T load_on_rare_path(std::uint32_t linear, bool as_it_is)
{
    noticed_load = {wrap_address(linear), 0, sizeof(T), as_it_is};
    load_noticed();
    return static_cast<T>(noticed_load.value);
}

// The loads that read guest memory as it is, never through the graphics controller
// (pops, XLAT, far pointers, the x87's operands): only the debugger's watches on reads
// and the byte map hear of them.
template <OperandWidth T>
inline T load_heard(std::uint32_t linear)
{
    if (load_attributes_marked && load_is_noticed<T>(linear)) [[unlikely]]
        return load_on_rare_path<T>(linear, true);
    return load_guest<T>(linear);
}

template <OperandWidth T>
inline T load_pc(std::uint32_t linear)
{
    if (loads_noticed && load_is_noticed<T>(linear)) [[unlikely]]
        return load_on_rare_path<T>(linear, false);
    return load_guest<T>(linear);
}
