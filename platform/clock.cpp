/*
 * Cuts the steady clock's count to whole milliseconds and keeps the low 32 bits.
 */
#include "platform/clock.h"

#include <chrono>

std::uint32_t clock_ms()
{
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}
