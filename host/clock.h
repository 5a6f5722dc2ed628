// Milliseconds from a monotonic clock: a change of calendar time cannot make the
// benchmark's elapsed time negative. Wraps at 2^32; only differences are used.
#pragma once

#include <cstdint>

std::uint32_t clock_ms();

// The host's local time of day in BIOS ticks (18.2 a second) since midnight.
std::uint32_t local_time_of_day_ticks();

struct LocalDate {
    std::uint16_t year;
    std::uint8_t month, day;  // 1-12, 1-31
};

// The host's local date.
LocalDate local_date();
