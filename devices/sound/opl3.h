// The AdLib's FM chip as an OPL3 (YMF262), which plays OPL2 music unchanged: an address
// latch per port pair (the second bank's addresses have bit 8 set), the timers and the
// status byte, and the sound through libadplug's Nuked OPL3 emulator. Each register
// write reaches the emulator at its guest tick: the emulator first makes the samples up
// to that tick, so the music's timing is the guest's to the sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/sound/opl_timers.h"

class CNemuopl;

class Opl3 {
public:
    Opl3();
    ~Opl3();
    Opl3(const Opl3&) = delete;
    Opl3& operator=(const Opl3&) = delete;

    // bank 0 or 1: the address port (0x388 or 0x38A), the data port (0x389 or 0x38B).
    void write_address(int bank, std::uint8_t value);
    void write_data(std::uint8_t value, std::uint64_t now);
    std::uint8_t status(std::uint64_t now) { return timers_.status(now); }

    // Adds samples up to (not including) sample `end` into out, interleaved stereo, out
    // holding sample `first` on; with out null they are not made (nobody listens).
    void mix_into(std::int32_t* out, std::uint64_t first, std::uint64_t end);

    // Whether the guest has written a register that makes sound (not only the timers).
    bool used() const { return chip_ != nullptr; }

private:
    void generate_to(std::uint64_t sample);

    OplTimers timers_;
    std::uint16_t address_ = 0;
    std::unique_ptr<CNemuopl> chip_;  // made at the first sound register written
    bool listened_ = true;            // whether samples are made at all
    std::uint64_t generated_ = 0;     // the next sample the chip makes
    std::uint64_t mixed_ = 0;         // the first sample of pending_
    std::vector<std::int16_t> pending_;  // made but not mixed yet, interleaved
};
