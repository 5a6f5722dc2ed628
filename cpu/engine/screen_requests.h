// What the CPU asks of the screen: the subset's INT 10h mode sets, and text mode back at
// a stop during a run. The CPU knows no screen; the program sets these at start.
#pragma once

struct ScreenRequests {
    void (*text_mode)() = nullptr;
    void (*graphics_mode)() = nullptr;
};

inline ScreenRequests screen_requests{};

inline void request_text_mode()
{
    if (screen_requests.text_mode != nullptr)
        screen_requests.text_mode();
}

inline void request_graphics_mode()
{
    if (screen_requests.graphics_mode != nullptr)
        screen_requests.graphics_mode();
}
