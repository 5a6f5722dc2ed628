#include "cpu/engine/byte_uses.h"

#include "cpu/engine/memory.h"

void start_byte_uses(std::uint32_t first, std::uint32_t size)
{
    byte_uses = std::make_unique<std::uint8_t[]>(GUEST_MEMORY_SIZE);
    for (std::uint32_t k = 0; k < size; ++k)
        memory_attributes[wrap_address(first + k)] |= attribute::USE_MAP;
}

void byte_use_stored(std::uint32_t linear)
{
    byte_uses[linear] |= byte_use::WRITTEN;
    // Once is enough: the byte's later stores take the fast path again.
    memory_attributes[linear] &= static_cast<std::uint8_t>(~attribute::USE_MAP);
}
