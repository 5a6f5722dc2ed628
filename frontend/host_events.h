// The host's events during a run: keys delivered to the interrupt-9 slot, frames
// presented at 70 Hz, the window's close button and Ctrl+C. The run step pays only a
// countdown; the clock is read every few thousand instructions and the events are
// serviced about once a millisecond.
#pragma once

#include <cstdint>

constexpr std::uint32_t INSTRUCTIONS_PER_CLOCK_READING = 4096;
inline std::uint32_t instructions_until_clock_reading = INSTRUCTIONS_PER_CLOCK_READING;

// Reads the clock, and services the host's events when a millisecond has passed.
void read_clock_for_host_events();

// After each run step.
inline void test_host_events()
{
    if (--instructions_until_clock_reading == 0)
        read_clock_for_host_events();
}

// Frames are counted from the start of each run.
void start_run_clock(std::uint32_t now_ms);

// Keys to the slot, a frame when one is due, then the close button (end sequence) and
// Ctrl+C (back to the console, like F12).
void service_host_events();

// One frame out of frame_skip + 1 of the 70 Hz frames that have come due since the last
// call is drawn and counted, while the adapter is in graphics mode and a backend shows
// pictures. Returns whether a frame was drawn.
bool present_frame_when_due(std::uint32_t now_ms);

// The pause waits: the backend's wait with a timeout, then its keys to the slot.
void wait_for_host_events();
