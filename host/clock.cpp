/*
 * Reads the host's clocks: a steady one for intervals, and local calendar time for the guest's
 * ticks and date.
 */
#include "host/clock.h"

#include <chrono>
#include <ctime>

std::uint32_t clock_ms()
{
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits, which wrap after about 49.7 days; unsigned subtraction still gives
    // the right interval across one wrap.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

std::uint32_t local_time_of_day_ticks()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::uint64_t seconds = std::uint64_t(local.tm_hour) * 3600 + std::uint64_t(local.tm_min) * 60 +
                                  std::uint64_t(local.tm_sec);
    // The product needs 64 bits: one hour is 3600 * 1193182, already above 2^32, and gives 65543
    // ticks.
    return static_cast<std::uint32_t>(seconds * 1193182 / 65536);
}

LocalDate local_date()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0.
    return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint8_t>(local.tm_mday)};
}
