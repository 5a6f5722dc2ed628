#include "devices/guest_clock.h"

#include <algorithm>
#include <chrono>

namespace {

std::int64_t host_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Host time's pace between readings stays below a microsecond an instruction: the
// instructions traced at the console after a pause do not take the pause's time each.
constexpr std::int64_t SLOWEST_PACE_PS = 1000000;

}  // namespace

void GuestClock::use_host_time()
{
    *this = GuestClock{};
    host_start_ns_ = host_ns();
}

std::int64_t GuestClock::read_host() const { return host_ns() - host_start_ns_; }

std::int64_t GuestClock::host_time_ns() const
{
    const std::uint64_t since = instructions_ > base_instructions_ ? instructions_ - base_instructions_ : 0;
    return base_ns_ + static_cast<std::int64_t>(since * static_cast<std::uint64_t>(pace_ps_) / 1000);
}

// The pace aims to meet the host again at the end of a stretch as long as the last one.
void GuestClock::follow_host(std::int64_t host)
{
    const std::int64_t guest = host_time_ns();
    base_ns_ = std::max(guest, host);
    base_instructions_ = instructions_;
    const std::uint64_t ran = instructions_ - std::min(instructions_, read_instructions_);
    if (ran != 0) {
        const std::int64_t goal = host + (host - read_ns_) - base_ns_;
        pace_ps_ = std::clamp<std::int64_t>(goal * 1000 / static_cast<std::int64_t>(ran), 0, SLOWEST_PACE_PS);
    }
    read_instructions_ = instructions_;
    read_ns_ = host;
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
        return scale_down(static_cast<std::uint64_t>(host_time_ns()), PIT_HZ, 1000000000) + work_ticks_;
    return scale_down(instructions_, PIT_HZ, std::uint64_t{per_ms_} * 1000) + work_ticks_;
}

std::uint64_t GuestClock::instructions_at(std::uint64_t tick) const
{
    if (tick <= work_ticks_)
        return 0;
    if (per_ms_ != 0)  // the smallest count c with c * PIT_HZ / (per_ms * 1000) + work >= tick
        return scale_up(tick - work_ticks_, std::uint64_t{per_ms_} * 1000, PIT_HZ);
    // The smallest count whose nanoseconds reach the tick's, at the pace after the reading.
    const auto ns = static_cast<std::int64_t>(scale_up(tick - work_ticks_, 1000000000, PIT_HZ));
    if (ns <= base_ns_)
        return base_instructions_;
    if (pace_ps_ == 0)
        return UINT64_MAX;  // not before the next reading
    const auto ahead = static_cast<std::uint64_t>(ns - base_ns_) * 1000;
    return base_instructions_ + scale_up(ahead, 1, static_cast<std::uint64_t>(pace_ps_));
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
