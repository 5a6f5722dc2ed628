// The devices of the PC (-x) together, behind the two questions the CPU asks at block
// boundaries ("is an interrupt pending, and which?", "when is the next timed event
// due?") and its port accesses. Guest time comes from one GuestClock; the CPU reports
// its instruction count to that clock before asking.
//
//   board.pending_interrupt()  -> with IF set, the CPU calls acknowledge_interrupt()
//                                 and runs INT vector;
//   board.next_event_tick()    -> under instruction time, clock.instructions_at(tick)
//                                 is where a block may end at the latest;
//   board.io_read/io_write     -> IN and OUT.
//
// The subset machine (no -x) uses none of this: its ports stay in ports.cpp.
#pragma once

#include <cstdint>
#include <optional>

#include "devices/device_state.h"
#include "devices/guest_clock.h"
#include "devices/keyboard_controller.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/system_control_port.h"
#include "devices/vga/vga.h"

class PcBoard {
public:
    explicit PcBoard(GuestClock& clock) : clock_(clock) {}

    // 0x20-0x21 PIC, 0x40-0x43 PIT, 0x60 and 0x64 keyboard controller, 0x61 port B,
    // the VGA's (vga.h); the rest as without -x (the game port, 0xFF).
    std::uint8_t io_read(std::uint16_t port);
    void io_write(std::uint16_t port, std::uint8_t value);

    // Brings the devices up to now: timer edges become IRQ0, a byte entering the
    // keyboard controller's buffer (keyboard().feed, from the host's keys) is IRQ1.
    void update();

    // The VGA's beam brought up to now: the lines it passed are drawn from the registers
    // as they stand. Port accesses do this by themselves; whoever looks at the picture
    // (the window, a screenshot, a snapshot) asks for it first. Between those the beam
    // draws nothing, so a guest that never looks costs no drawing (a batch's hours of a
    // halted CPU).
    void bring_vga_up_to_date() { vga_.advance(clock_.now()); }

    // After update: the vector the PIC would give the CPU now.
    std::optional<std::uint8_t> pending_interrupt();
    std::optional<std::uint8_t> acknowledge_interrupt() { return pic_.acknowledge(); }

    // The next IRQ0 edge in guest ticks (none while channel 0 is stopped).
    std::optional<std::uint64_t> next_event_tick() const { return pit_.next_irq0_tick(); }

    GuestClock& clock() { return clock_; }
    Pit& pit() { return pit_; }
    Pic& pic() { return pic_; }
    KeyboardController& keyboard() { return keyboard_; }
    Vga& vga() { return vga_; }

    // The snapshot's bytes of the device (device_state.cpp); load gives false, changing
    // nothing, when they are not a state this program wrote.
    void save(StateWriter& out) const;
    bool load(StateReader& in, std::int64_t shift);

private:
    GuestClock& clock_;
    Pit pit_;
    Pic pic_;
    KeyboardController keyboard_;
    SystemControlPort port_b_;
    Vga vga_;
};
