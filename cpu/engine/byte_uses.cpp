#include "cpu/engine/byte_uses.h"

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

bool byte_use_awaits_read(std::uint32_t linear)
{
    return byte_uses && wrap_address(linear - map_first) < map_size && (byte_uses[linear] & byte_use::READ) == 0;
}

void byte_use_stored(std::uint32_t linear)
{
    byte_uses[linear] |= byte_use::WRITTEN;
    // Once is enough: the byte's later stores take the fast path again.
    memory_attributes[linear] &= static_cast<std::uint8_t>(~attribute::USE_MAP);
}
