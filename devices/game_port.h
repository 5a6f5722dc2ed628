// Game port 0x201: bits 0 and 2 follow joysticks A and B where the backend knows them.
#pragma once

#include <cstdint>

// How many sticks the host has (0, 1 or 2); set by the backend at start.
void set_host_joysticks(int count);

// Port 0x201 write: starts the timers. Port 0x201 read: without sticks 0xFF; with sticks,
// the X-axis bits of present sticks drop after a short countdown of reads.
void game_port_write();
std::uint8_t game_port_read();
