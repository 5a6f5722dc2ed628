// The host's side of a run: keys delivered to the interrupt-9 slot, the hotkey poll,
// frames presented at 70 Hz, the window's close button and Ctrl+C.
//
// The run step pays only a countdown. Keys reach the slot on this thread, between two
// instructions, only when host events are serviced; so key_down and the latches change
// only there and through a hotkey's own action. The hotkey poll therefore runs after
// each servicing and for as long as the last poll acted (a second held hotkey acts after
// the next instruction), which is exactly what polling after every instruction would do.
#pragma once

#include <cstdint>

// Instructions between two readings of the clock; the events are serviced when a
// millisecond has passed since the last servicing.
constexpr std::uint32_t INSTRUCTIONS_PER_CLOCK_READING = 4096;
inline std::uint32_t instructions_until_attention = 1;

// The hotkey poll if it is due, the clock reading and the servicing if it is due.
void attend_to_host();

// After each run step.
inline void test_host_attention()
{
    if (--instructions_until_attention == 0)
        attend_to_host();
}

// At the start of each run: frames are counted from now_ms, and the hotkeys are polled
// after the first instruction.
void start_run_clock(std::uint32_t now_ms);

// Keys to the slot, a frame when one is due, then the close button (end sequence) and
// Ctrl+C (back to the console, like F12). False when Ctrl+C stopped the run.
bool service_host_events();

// One frame out of frame_skip + 1 of the 70 Hz frames that have come due since the last
// call is drawn and counted, while the adapter is in graphics mode and a backend shows
// pictures. Returns whether a frame was drawn.
bool present_frame_when_due(std::uint32_t now_ms);

// The pause waits: the backend's wait with a timeout, then its keys to the slot.
void wait_for_host_events();
