#include "devices/pc_board.h"

#include "devices/ports.h"

namespace {

constexpr int TIMER_IRQ = 0;
constexpr int KEYBOARD_IRQ = 1;

bool pic_port(std::uint16_t port) { return port == 0x20 || port == 0x21; }
bool pit_port(std::uint16_t port) { return port >= 0x40 && port <= 0x43; }
bool keyboard_port(std::uint16_t port) { return port == 0x60 || port == 0x64; }
constexpr std::uint16_t PORT_B = 0x61;

}  // namespace

// The game port is the subset machine's own device: ports.cpp serves it.
std::uint8_t PcBoard::io_read(std::uint16_t port)
{
    if (pic_port(port))
        return pic_.read(port);
    if (pit_port(port))
        return pit_.read(port, clock_.now());
    if (keyboard_port(port))
        return keyboard_.read(port);
    if (port == PORT_B)
        return port_b_.read(pit_, clock_.now());
    if (Vga::handles(port))
        return vga_.io_read(port, clock_.now());
    return io_read_byte(port);
}

// The sound ports (the speaker through port 0x61 and PIT channel 2, MIDI at 0x330,
// AdLib at 0x388) take their writes without a sound for now.
void PcBoard::io_write(std::uint16_t port, std::uint8_t value)
{
    if (pic_port(port))
        pic_.write(port, value);
    else if (pit_port(port))
        pit_.write(port, value, clock_.now());
    else if (keyboard_port(port))
        keyboard_.write(port, value);
    else if (port == PORT_B)
        port_b_.write(value);
    else if (Vga::handles(port))
        vga_.io_write(port, value, clock_.now());
    else
        io_write_byte(port, value);
}

void PcBoard::update()
{
    if (pit_.take_irq0(clock_.now()))
        pic_.raise(TIMER_IRQ);
    if (keyboard_.service())
        pic_.raise(KEYBOARD_IRQ);
}

std::optional<std::uint8_t> PcBoard::pending_interrupt()
{
    update();
    return pic_.pending_interrupt();
}
