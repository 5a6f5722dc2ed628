// The host's side of a run: the backend's events (its keys reach the interrupt-9 slot
// as it polls them), frames presented at 70 Hz, the window's close button and Ctrl+C,
// the window title's state.
#pragma once

#include <cstdint>
#include <optional>

#include "debugger/run_request.h"
#include "host/backend.h"

// At the start of each run: frames are counted from now_ms, one drawn out of
// frame_skip + 1.
void start_run_clock(std::uint32_t now_ms, std::uint8_t frame_skip);

// The backend's events (its keys reach the slot), a frame when one is due, then the close
// button (the session ends) and Ctrl+C, which the caller answers like F12: the run's
// stop, if either came.
std::optional<RunResult> service_host_events();

// One frame out of frame_skip + 1 (as the run clock was started) of the 70 Hz frames that
// have come due since the last
// call is drawn and counted, while the adapter is in graphics mode and a backend shows
// pictures. Returns whether a frame was drawn.
bool present_frame_when_due(std::uint32_t now_ms);

// The pause waits: the backend's wait with a timeout, then its events.
void wait_for_host_events();

// The window title's state; the backend hears only of changes.
void show_host_state(HostState state);
