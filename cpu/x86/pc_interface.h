// The PC around the -x machine's CPU: its devices (ports, interrupts, guest time) and the
// BIOS and DOS services behind the vector table's stubs. Set up when a guest starts with
// -x; until then port accesses go where they go without -x.
#pragma once

#include <cstdint>

#include "devices/pc_board.h"
#include "dos/pc_services.h"
#include "devices/ports.h"

inline PcBoard* pc_board = nullptr;
inline PcServices* pc_services = nullptr;

inline std::uint8_t pc_io_read(std::uint16_t port)
{
    return pc_board != nullptr ? pc_board->io_read(port) : io_read_byte(port);
}

inline void pc_io_write(std::uint16_t port, std::uint8_t value)
{
    if (pc_board != nullptr)
        pc_board->io_write(port, value);
    else
        io_write_byte(port, value);
}

// The PIC's, the PIT's, the keyboard controller's and the Sound Blaster DSP's command
// and reset ports: an access may bring an interrupt or move the next timed event, so
// the engine leaves after it and the run loop looks at the devices again.
inline bool port_moves_events(std::uint16_t port)
{
    return pc_board != nullptr && (port == 0x20 || port == 0x21 || (port >= 0x40 && port <= 0x43) || port == 0x60 ||
                                   port == 0x64 || port == 0x226 || port == 0x22C);
}
