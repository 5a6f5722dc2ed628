/*
 * Routes guest port accesses to the interrupt controller, timer, keyboard and video status, and
 * turns device events into interrupt requests. Timed devices get the current clock value with each
 * access and work out their state from it. Requests are gathered when the CPU asks for a pending
 * interrupt.
 */
#include "platform/pc_board.h"

#include "platform/interrupts.h"
#include "platform/ports.h"
#include "platform/vga_timing.h"

namespace {

constexpr int TIMER_IRQ = 0;
constexpr int KEYBOARD_IRQ = 1;

}  // namespace

// The DAC and the game port are the subset machine's own devices: ports.cpp serves them.
std::uint8_t PcBoard::io_read(std::uint16_t port)
{
    switch (port) {
    case 0x20:
    case 0x21:
        return pic_.read(port);
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        return pit_.read(port, clock_.now());
    case 0x60:
    case 0x64:
        return keyboard_.read(port);
    case 0x61:
        return port_b_.read(pit_, clock_.now());
    case 0x3DA:
        return vga_input_status(clock_.now());
    default:
        return io_read_byte(port);
    }
}

void PcBoard::io_write(std::uint16_t port, std::uint8_t value)
{
    switch (port) {
    case 0x20:
    case 0x21:
        pic_.write(port, value);
        break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        pit_.write(port, value, clock_.now());
        break;
    case 0x60:
    case 0x64:
        keyboard_.write(port, value);
        break;
    case 0x61:
        port_b_.write(value);
        break;
    default:
        io_write_byte(port, value);
        break;
    }
}

// The scan code queue is emptied into the keyboard before service() is asked, so codes that have
// just arrived can raise the interrupt in this same pass.
void PcBoard::update()
{
    if (pit_.take_irq0(clock_.now()))
        pic_.raise(TIMER_IRQ);
    std::uint8_t code;
    while (take_queued_scan_code(code))
        keyboard_.feed(code);
    if (keyboard_.service())
        pic_.raise(KEYBOARD_IRQ);
}

std::optional<std::uint8_t> PcBoard::pending_interrupt()
{
    // Without this, a timer tick or key that is due now would be missing from the answer.
    update();
    return pic_.pending_interrupt();
}
