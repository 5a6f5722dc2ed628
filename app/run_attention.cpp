#include "app/run_attention.h"

#include "app/host_events.h"
#include "app/hotkeys.h"
#include "host/clock.h"

namespace {

std::uint32_t last_service_ms = 0;
// Set when the keys may have changed since the last poll found nothing to do.
bool hotkeys_armed = false;

}  // namespace

Attention attend_to_host(Session& session)
{
    instructions_until_attention = INSTRUCTIONS_PER_CLOCK_READING;
    if (!hotkeys_armed) {
        const std::uint32_t now = clock_ms();
        if (now == last_service_ms)
            return Attention::go_on;
        last_service_ms = now;
        switch (service_host_events()) {
        case HostEvents::interrupted: return Attention::interrupted;
        case HostEvents::quit: return Attention::quit;
        case HostEvents::go_on: break;
        }
    }
    const HotkeyResult result = poll_hotkeys(session);
    hotkeys_armed = result != HotkeyResult::none;
    if (hotkeys_armed)
        instructions_until_attention = 1;
    switch (result) {
    case HotkeyResult::break_key: return Attention::break_key;
    case HotkeyResult::interrupted: return Attention::interrupted;
    case HotkeyResult::quit: return Attention::quit;
    default: return Attention::go_on;
    }
}

void start_run_attention(std::uint32_t now_ms, std::uint8_t frame_skip)
{
    start_run_clock(now_ms, frame_skip);
    hotkeys_armed = true;
    instructions_until_attention = 1;
}
