/*
 * Serves the host during a run: polls the backend, presents a frame if one is due, then reports a
 * request to stop. Without pc_vga, frames are paced by the host's clock, counted from the origin
 * that start_run_clock sets, so that call has to come first. With pc_vga they follow the pictures
 * the beam has finished, and the time passed in is not used.
 */
#include "app/host_events.h"

#include "cpu/engine/run_stats.h"
#include "cpu/x86/pc_interface.h"
#include "host/backend.h"
#include "host/clock.h"
#include "devices/vga/shown_picture.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"

namespace {

constexpr std::uint64_t VGA_FRAMES_PER_SECOND = 70;
constexpr int PAUSE_WAIT_MS = 10;

std::uint32_t run_clock_origin_ms = 0;
std::uint64_t frame_periods_passed = 0;
std::uint32_t periods_since_drawn = 0;
std::uint8_t frames_skipped = 1;
HostState shown_state = HostState::debugger;

}  // namespace

void start_run_clock(std::uint32_t now_ms, std::uint8_t frame_skip)
{
    frames_skipped = frame_skip;
    run_clock_origin_ms = now_ms;
    frame_periods_passed = 0;
    periods_since_drawn = 0;
}

bool present_frame_when_due(std::uint32_t now_ms)
{
    // With -x every frame the VGA's beam finished is shown, with no frame skip.
    if (pc_vga != nullptr) {
        // Headless, nobody looks: the beam draws nothing.
        if (!host_backend().shows_picture())
            return false;
        // The beam catches up first, so that the comparison below sees the pictures finished by
        // now.
        if (pc_board != nullptr)
            pc_board->bring_vga_up_to_date();
        static std::uint64_t presented = 0;
        if (pictures_made() == presented)
            return false;
        presented = pictures_made();
        host_backend().present_frame();
        ++frame_count;
        return true;
    }
    // 100 ms after the origin gives 7 periods. The unsigned subtraction stays right when the
    // millisecond counter wraps to 0.
    const std::uint64_t periods =
        static_cast<std::uint64_t>(now_ms - run_clock_origin_ms) * VGA_FRAMES_PER_SECOND / 1000;
    if (periods <= frame_periods_passed)
        return false;
    // Frames that came due while the host was busy are not made up for.
    frame_periods_passed = periods;
    if (++periods_since_drawn < static_cast<std::uint32_t>(frames_skipped) + 1u)
        return false;
    // Reset before the mode test, so a frame due in text mode is used up rather than shown late.
    periods_since_drawn = 0;
    if (adapter_mode() != AdapterMode::graphics || !host_backend().shows_picture())
        return false;
    host_backend().present_frame();
    ++frame_count;
    return true;
}

std::optional<RunResult> service_host_events()
{
    host_backend().poll_events();
    present_frame_when_due(clock_ms());
    if (quit_requested)
        return RunResult::session_end;
    if (interrupt_requested) {
        // Cleared here so that one Ctrl+C is reported once; quit_requested stays set.
        interrupt_requested = 0;
        return RunResult::interrupted;
    }
    return std::nullopt;
}

void wait_for_host_events()
{
    host_backend().wait_events(PAUSE_WAIT_MS);
    host_backend().poll_events();
}

void show_host_state(HostState state)
{
    if (state == shown_state)
        return;
    shown_state = state;
    host_backend().set_state(state);
}
