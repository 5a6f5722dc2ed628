// The interrupt-9 handler that keeps the key table, the hotkey latches and the Escape
// stop request up to date during a free run.
#pragma once

#include <cstdint>

#include "devices/key_slot.h"

// 1 while the key with that set-1 number is held.
inline volatile std::uint8_t key_down[128];

// 1 after the hotkey acted; cleared by the handler at a key release seen while the key is up.
inline volatile std::int32_t reset_latch = 0;       // Backspace, 14
inline volatile std::int32_t pause_latch = 0;       // P, 25
inline volatile std::int32_t screenshot_latch = 0;  // F2, 60
inline volatile std::int32_t load_latch = 0;        // F6, 64
inline volatile std::int32_t save_latch = 0;        // F5, 63
inline volatile std::int32_t break_latch = 0;       // F12, 88

inline InterruptHandler saved_keyboard_vector = nullptr;

void keyboard_handler();
void install_keyboard_handler();
void restore_keyboard_handler();
