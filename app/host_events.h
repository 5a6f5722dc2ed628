// The host's side of a run: the backend's events (its keys reach the interrupt-9 slot
// as it polls them), frames presented at 70 Hz, the window's close button and Ctrl+C,
// the window title's state.
#pragma once

#include <cstdint>

#include "host/backend.h"

// At the start of each run: frames are counted from now_ms.
void start_run_clock(std::uint32_t now_ms);

enum class HostEvents { go_on, interrupted };

// The backend's events (keys to the slot), a frame when one is due, then the close
// button (end sequence) and Ctrl+C, which the caller answers like F12.
HostEvents service_host_events();

// One frame out of frame_skip + 1 of the 70 Hz frames that have come due since the last
// call is drawn and counted, while the adapter is in graphics mode and a backend shows
// pictures. Returns whether a frame was drawn.
bool present_frame_when_due(std::uint32_t now_ms);

// The pause waits: the backend's wait with a timeout, then its events.
void wait_for_host_events();

// The window title's state; the backend hears only of changes.
void show_host_state(HostState state);
