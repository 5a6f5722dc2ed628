// Port 0x61 of the PC (-x), the 8255's port B: bit 0 gates PIT channel 2, bit 1 feeds
// its output to the speaker (both kept for the speaker to come; the gate does not stop
// channel 2 yet), bit 7 is the old keyboard acknowledge, accepted and without effect.
// Reads give bits 0-1 as written, bit 4 the refresh toggle (it changes every 15.08 us,
// 18 PIT ticks, which delay loops count) and bit 5 channel 2's output.
#pragma once

#include <cstdint>

#include "devices/device_state.h"
#include "devices/pit.h"

class SystemControlPort {
public:
    void write(std::uint8_t value) { speaker_bits_ = value & 0x03; }
    std::uint8_t read(const Pit& pit, std::uint64_t now) const;
    bool speaker_gate() const { return speaker_bits_ & 0x01; }
    bool speaker_data() const { return speaker_bits_ & 0x02; }

    // The snapshot's bytes of the device (device_state.cpp); load gives false, changing
    // nothing, when they are not a state this program wrote.
    void save(StateWriter& out) const;
    bool load(StateReader& in, std::int64_t shift);

private:
    std::uint8_t speaker_bits_ = 0;
};
