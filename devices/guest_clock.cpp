#include "devices/guest_clock.h"

#include <chrono>

namespace {

std::int64_t host_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void GuestClock::use_host_time()
{
    per_ms_ = 0;
    host_start_ns_ = host_ns();
    work_ticks_ = 0;
}

bool GuestClock::use_instruction_count(std::uint32_t per_ms)
{
    if (per_ms == 0)
        return false;
    per_ms_ = per_ms;
    instructions_ = 0;
    work_ticks_ = 0;
    return true;
}

std::uint64_t GuestClock::now() const
{
    if (per_ms_ == 0)
        return scale_down(static_cast<std::uint64_t>(host_ns() - host_start_ns_), PIT_HZ, 1000000000) + work_ticks_;
    return scale_down(instructions_, PIT_HZ, std::uint64_t{per_ms_} * 1000) + work_ticks_;
}

std::uint64_t GuestClock::instructions_at(std::uint64_t tick) const
{
    if (per_ms_ == 0)
        return 0;  // host time does not follow instructions
    // The smallest count c with c * PIT_HZ / (per_ms * 1000) + work >= tick.
    if (tick <= work_ticks_)
        return 0;
    return scale_up(tick - work_ticks_, std::uint64_t{per_ms_} * 1000, PIT_HZ);
}

GuestClock& guest_clock()
{
    static GuestClock clock = [] {
        GuestClock host;
        host.use_host_time();
        return host;
    }();
    return clock;
}
