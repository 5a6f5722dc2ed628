// The mouse driver's cursor over the guest's picture: shown at the first graphics-mode
// entry, hidden at the end. The guest never sees the mouse.
#pragma once

#include <cstdint>

// Mouse driver function 0: 1 when a driver answers the reset.
std::int32_t mouse_reset();

struct Mouse {
    std::int32_t present;
    std::int32_t shown;
    std::int32_t show_allowed;

    Mouse();
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    void show_cursor();
    void hide_cursor();
};

// The one program-wide object, constructed before start-up and destroyed after shutdown
// (main owns it); null while none exists, so the mouse step then only resets the driver.
inline Mouse* mouse = nullptr;

// The last step of enter_graphics_mode.
void mouse_step();
