/*
 * Routes guest port accesses by number to the DAC, the game port or the scan code being delivered,
 * and gives ports without a device a fixed answer.
 */
#include "devices/ports.h"

#include "devices/game_port.h"
#include "devices/key_slot.h"
#include "devices/vga_adapter.h"

void io_write_byte(std::uint16_t port, std::uint8_t value)
{
    if (port >= 0x3C7 && port <= 0x3C9)
        dac_port_write(port, value);
    else if (port == 0x201)
        game_port_write();
    // 0x20 (end of interrupt), 0x61 (keyboard acknowledge) and the rest: no device.
}

void io_write_word(std::uint16_t port, std::uint16_t value)
{
    // Low byte first: a word written to 0x3C8 sends its low byte to 0x3C8, then its high byte to
    // 0x3C9.
    io_write_byte(port, static_cast<std::uint8_t>(value));
    io_write_byte(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t io_read_byte(std::uint16_t port)
{
    switch (port) {
    case 0x60:
        return keyboard_data_port;
    case 0x61:
        return 0;
    case 0x201:
        return game_port_read();
    case 0x3C9:
        return dac_port_read(port);
    default:
        return 0xFF;  // nothing on the bus
    }
}
