// Port 0x60 as the interrupt-9 slot leaves it: the scan code being delivered.
#pragma once

#include <cstdint>

extern std::uint8_t keyboard_data_port;
