// The virtual PC's I/O ports.
#pragma once

#include <cstdint>

// 0x3C7-0x3C9 reach the DAC, 0x201 starts the game-port timers, 0x20 and 0x61 are
// accepted and ignored; any other port is ignored.
void io_write_byte(std::uint16_t port, std::uint8_t value);

// One 16-bit bus write: the low byte reaches the port, the high byte the port + 1.
void io_write_word(std::uint16_t port, std::uint16_t value);

// 0x60: the scan code being delivered; 0x201: the game port (0xFF without one);
// 0x3C9: the next DAC component; 0x61: 0. Any other port reads 0xFF.
std::uint8_t io_read_byte(std::uint16_t port);
