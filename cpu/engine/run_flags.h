// Program-wide flags shared by the run loop, the console, the interpreter and the
// keyboard handler. Each is a whole 32-bit word holding 0 or 1; the keyboard handler
// writes some of them between two guest instructions, so readers load them afresh.
#pragma once

#include <cstdint>

inline volatile std::int32_t run_active = 0;
inline volatile std::int32_t free_run = 0;
inline volatile std::int32_t stop_request = 0;
inline volatile std::int32_t messages_on = 1;
inline volatile std::int32_t keyboard_handler_installed = 0;
