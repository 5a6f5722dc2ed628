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

#include "devices/dma_controller.h"
#include "devices/guest_clock.h"
#include "devices/keyboard_controller.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/sound/pc_sound.h"
#include "devices/system_control_port.h"

class PcBoard {
public:
    // Port 0x61 starts at 0: channel 2's gate is low.
    explicit PcBoard(GuestClock& clock) : clock_(clock) { pit_.set_gate(2, port_b_.speaker_gate(), 0); }

    // 0x20-0x21 PIC, 0x40-0x43 PIT, 0x60 and 0x64 keyboard controller, 0x61 port B,
    // 0x3DA VGA status, the sound devices' (pc_sound.h); the rest as without -x (the
    // DAC, the game port, 0xFF).
    std::uint8_t io_read(std::uint16_t port);
    void io_write(std::uint16_t port, std::uint8_t value);

    // Brings the devices up to now: timer edges become IRQ0, a byte entering the
    // keyboard controller's buffer (keyboard().feed, from the host's keys) is IRQ1, and
    // the sound's frames are made every 10 ms of guest time.
    void update();

    // After update: the vector the PIC would give the CPU now.
    std::optional<std::uint8_t> pending_interrupt();
    std::optional<std::uint8_t> acknowledge_interrupt() { return pic_.acknowledge(); }

    // The next IRQ0 edge or Sound Blaster block end in guest ticks (none while neither
    // is coming).
    std::optional<std::uint64_t> next_event_tick() const;

    // The guest's 1 MB, which DMA reads.
    void set_memory(const std::uint8_t* memory) { sound_.set_memory(memory); }

    GuestClock& clock() { return clock_; }
    Pit& pit() { return pit_; }
    Pic& pic() { return pic_; }
    KeyboardController& keyboard() { return keyboard_; }
    PcSound& sound() { return sound_; }

private:
    std::uint8_t vga_status();
    std::optional<std::uint8_t> read_sound_port(std::uint16_t port);
    bool write_sound_port(std::uint16_t port, std::uint8_t value);

    GuestClock& clock_;
    std::uint64_t last_status_read_ = 0;  // the tick of the last read of 0x3DA
    Pit pit_;
    Pic pic_;
    KeyboardController keyboard_;
    SystemControlPort port_b_;
    DmaController dma_;
    PcSound sound_{pit_, port_b_, dma_};
};
