// Milliseconds from a monotonic clock: a change of calendar time cannot make the
// benchmark's elapsed time negative. Wraps at 2^32; only differences are used.
#pragma once

#include <cstdint>

std::uint32_t clock_ms();
