// The 8042 keyboard controller of the PC (-x): port 0x60 holds the last set-1 byte the
// keyboard delivered, port 0x64 its status. Bytes wait in a queue and enter the output
// buffer one at a time, each only after the previous one was read from port 0x60, and
// each raises IRQ1. Controller and keyboard commands are accepted and ignored (there is
// no acknowledge byte and no command byte to read back).
#pragma once

#include <cstdint>
#include <deque>

#include "devices/device_state.h"

class KeyboardController {
public:
    // A set-1 byte from the host's keyboard (make, break, or the 0xE0 prefix).
    void feed(std::uint8_t code) { waiting_.push_back(code); }

    // Moves the next waiting byte into the empty output buffer. Returns whether one
    // arrived: the caller raises IRQ1 for it.
    bool service();

    // 0x60: the byte in the output buffer (the last one delivered when empty); reading it
    // empties the buffer. 0x64: status, bit 0 output buffer full, bit 2 the system flag
    // and bit 4 "keyboard not inhibited" always set. Other ports read 0xFF.
    std::uint8_t read(std::uint16_t port);

    // Ports 0x60 (keyboard commands) and 0x64 (controller commands): accepted, no effect.
    void write(std::uint16_t port, std::uint8_t value);

    bool output_full() const { return output_full_; }
    std::size_t waiting() const { return waiting_.size(); }

    // The snapshot's bytes of the device (device_state.cpp); load gives false, changing
    // nothing, when they are not a state this program wrote.
    void save(StateWriter& out) const;
    bool load(StateReader& in, std::int64_t shift);

private:
    std::deque<std::uint8_t> waiting_;
    std::uint8_t data_ = 0;
    bool output_full_ = false;
};
