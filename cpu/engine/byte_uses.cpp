/*
 * Keeps use flags for guest memory and saves or restores the part that covers the followed range.
 * Attributes on that range send a byte's first store and first load down the engine's rare path,
 * where the flag is set. Until start_byte_uses has run, saving gives an empty list and restoring
 * does nothing.
 */
#include "cpu/engine/byte_uses.h"

#include <algorithm>

#include "cpu/engine/memory.h"
#include "cpu/engine/vga_window.h"

namespace {

std::uint32_t map_first = 0, map_size = 0;

}  // namespace

void start_byte_uses(std::uint32_t first, std::uint32_t size)
{
    byte_uses = std::make_unique<std::uint8_t[]>(GUEST_MEMORY_SIZE);
    map_first = first;
    map_size = size;
    for (std::uint32_t k = 0; k < size; ++k)
        memory_attributes[wrap_address(first + k)] |= attribute::USE_MAP | attribute::LOAD;
    load_attributes_marked = true;
    refresh_loads_noticed();
}

std::vector<std::uint8_t> program_byte_uses()
{
    std::vector<std::uint8_t> uses;
    if (!byte_uses)
        return uses;
    uses.resize(map_size);
    for (std::uint32_t k = 0; k < map_size; ++k)
        uses[k] = byte_uses[wrap_address(map_first + k)];
    return uses;
}

void restore_program_byte_uses(const std::vector<std::uint8_t>& uses)
{
    if (!byte_uses)
        return;
    // The whole array is cleared, since the decoder also marks bytes outside the followed range.
    std::fill_n(byte_uses.get(), GUEST_MEMORY_SIZE, std::uint8_t{0});
    for (std::uint32_t k = 0; k < map_size; ++k) {
        const std::uint32_t a = wrap_address(map_first + k);
        byte_uses[a] = k < uses.size() ? uses[k] : std::uint8_t{0};
        // Attributes are only added here: a byte already written that still has USE_MAP just takes
        // the rare path once more.
        if ((byte_uses[a] & byte_use::WRITTEN) == 0)
            memory_attributes[a] |= attribute::USE_MAP;
        if ((byte_uses[a] & byte_use::READ) == 0)
            memory_attributes[a] |= attribute::LOAD;
    }
    load_attributes_marked = true;
    refresh_loads_noticed();
}

bool byte_use_awaits_read(std::uint32_t linear)
{
    // The unsigned difference wraps, so an address just below map_first becomes a huge offset and
    // fails the one range test.
    return byte_uses && wrap_address(linear - map_first) < map_size && (byte_uses[linear] & byte_use::READ) == 0;
}

void byte_use_stored(std::uint32_t linear)
{
    byte_uses[linear] |= byte_use::WRITTEN;
    // Once is enough: the byte's later stores take the fast path again.
    memory_attributes[linear] &= static_cast<std::uint8_t>(~attribute::USE_MAP);
}
