// Port 0x61 of the PC (-x), the 8255's port B: bit 0 gates PIT channel 2, bit 1 feeds
// its output to the speaker (both kept for the speaker to come; the gate does not stop
// channel 2 yet), bit 7 is the old keyboard acknowledge, accepted and without effect.
// Reads give bits 0-1 as written, bit 4 the refresh toggle (it changes every 15.08 us,
// 18 PIT ticks, which delay loops count) and bit 5 channel 2's output.
#pragma once

#include <cstdint>

#include "devices/pit.h"

class SystemControlPort {
public:
    void write(std::uint8_t value) { speaker_bits_ = value & 0x03; }
    std::uint8_t read(const Pit& pit, std::uint64_t now) const;
    bool speaker_gate() const { return speaker_bits_ & 0x01; }
    bool speaker_data() const { return speaker_bits_ & 0x02; }

private:
    std::uint8_t speaker_bits_ = 0;
};
