/*
 * Divides the run's pauses between host events and hotkeys. A hotkey that acts keeps polling
 * armed, and the next call comes after one instruction; an idle poll disarms it and returns to the
 * long countdown.
 */
#include "app/run_attention.h"

#include "app/host_events.h"
#include "app/hotkeys.h"
#include "host/clock.h"

namespace {

std::uint32_t last_service_ms = 0;
// Set when the keys may have changed since the last poll found nothing to do.
bool hotkeys_armed = false;

}  // namespace

std::optional<RunResult> attend_to_host(Session& session)
{
    instructions_until_attention = INSTRUCTIONS_PER_CLOCK_READING;
    if (!hotkeys_armed) {
        const std::uint32_t now = clock_ms();
        // Comparing for inequality keeps working when the 32-bit millisecond count wraps to zero.
        if (now == last_service_ms)
            return std::nullopt;
        last_service_ms = now;
        if (const std::optional<RunResult> stop = service_host_events())
            return stop;
    }
    const HotkeyCommand command = pending_hotkey();
    hotkeys_armed = command != HotkeyCommand::none;
    if (hotkeys_armed)
        instructions_until_attention = 1;
    return carry_out_hotkey(command, session);
}

void start_run_attention(std::uint32_t now_ms, std::uint8_t frame_skip)
{
    start_run_clock(now_ms, frame_skip);
    hotkeys_armed = true;
    instructions_until_attention = 1;
}
