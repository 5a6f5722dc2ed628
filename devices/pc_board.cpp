/*
 * Routes each guest port access to the device that owns the port, stamped with the shared clock's
 * time, and turns what the devices report into PIC requests. The devices do no work between calls:
 * they catch up when a port is touched or when update() polls them. The CPU's question about
 * interrupts therefore runs update() first, while next_event_tick() only looks ahead and changes
 * nothing.
 */
#include "devices/pc_board.h"

#include <algorithm>

#include "devices/ports.h"

namespace {

constexpr int TIMER_IRQ = 0;
constexpr int KEYBOARD_IRQ = 1;
constexpr int SOUND_BLASTER_IRQ = 7;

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
    if (PcSound::is_sound_port(port))
        return sound_.io_read(port, clock_.now());
    if (DmaController::is_port(port)) {
        // Transfers are worked out lazily, so the sound side catches up first and the guest reads
        // registers that reflect the present tick.
        sound_.follow_dma(clock_.now());
        return dma_.read(port);
    }
    return io_read_byte(port);
}

// The speaker hears PIT channel 2 and port 0x61 up to a write with their old state and
// from it on with the new one.
void PcBoard::io_write(std::uint16_t port, std::uint8_t value)
{
    const bool speaker_port = pit_port(port) || port == PORT_B;
    if (speaker_port)
        sound_.follow_speaker(clock_.now());
    if (pic_port(port)) {
        pic_.write(port, value);
    } else if (pit_port(port)) {
        pit_.write(port, value, clock_.now());
    } else if (keyboard_port(port)) {
        keyboard_.write(port, value);
    } else if (port == PORT_B) {
        port_b_.write(value);
    } else if (Vga::handles(port)) {
        vga_.io_write(port, value, clock_.now());
    } else if (PcSound::is_sound_port(port)) {
        sound_.io_write(port, value, clock_.now());
    } else if (DmaController::is_port(port)) {
        // The Sound Blaster takes its bytes up to now before the controller changes.
        sound_.follow_dma(clock_.now());
        dma_.write(port, value);
    } else {
        io_write_byte(port, value);
    }
    if (speaker_port) {
        // Port 0x61 holds the level of channel 2's gate, so it is copied to the PIT after either
        // kind of write. set_gate() returns at once when the level is unchanged, which is the case
        // after a plain PIT write.
        pit_.set_gate(2, port_b_.speaker_gate(), clock_.now());
        sound_.follow_speaker(clock_.now());
    }
}

void PcBoard::update()
{
    // One reading of the clock serves all the devices, so they are judged at the same tick even
    // when host time moves on meanwhile.
    const std::uint64_t now = clock_.now();
    // Edges that passed since the last call merge into one request: with a periodic reload of 1000
    // and edges at 1000 and 2000, a first call at 2500 raises IRQ0 once.
    if (pit_.take_irq0(now))
        pic_.raise(TIMER_IRQ);
    if (keyboard_.service())
        pic_.raise(KEYBOARD_IRQ);
    if (sound_.take_interrupt(now))
        pic_.raise(SOUND_BLASTER_IRQ);
    if (sound_.due(now))
        sound_.render_to(now);
}

std::optional<std::uint64_t> PcBoard::next_event_tick() const
{
    const std::optional<std::uint64_t> timer = pit_.next_irq0_tick();
    const std::optional<std::uint64_t> blaster = sound_.next_interrupt_tick();
    if (timer && blaster)
        return std::min(*timer, *blaster);
    // At most one of the two is set here. A waiting key byte has no due tick, so it is not counted
    // and simply enters at the next update().
    return timer ? timer : blaster;
}

std::optional<std::uint8_t> PcBoard::pending_interrupt()
{
    update();
    return pic_.pending_interrupt();
}
