// The AdLib's FM chip as an OPL3 (YMF262), which plays OPL2 music unchanged: one address
// latch (the second bank's addresses have bit 8 set), the timers and the status byte,
// and the sound through libadplug's Nuked OPL3 emulator, each register write reaching it
// at its guest tick's sample.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "devices/sound/opl_timers.h"
#include "devices/sound/rendered_chip.h"

class CNemuopl;

class Opl3 {
public:
    Opl3();
    ~Opl3();
    Opl3(const Opl3&) = delete;
    Opl3& operator=(const Opl3&) = delete;

    // bank 0 or 1: the address port (0x388 or 0x38A); then the data port (0x389, 0x38B).
    void write_address(int bank, std::uint8_t value);
    void write_data(std::uint8_t value, std::uint64_t now);
    std::uint8_t status(std::uint64_t now) { return timers_.status(now); }

    // As RenderedChip::mix_into; nothing before the first sound register is written.
    void mix_into(std::int32_t* out, std::uint64_t first, std::uint64_t end);

    // Whether the guest has written a register that makes sound (not only the timers).
    bool used() const { return chip_ != nullptr; }

    // The address latch, the timers and every register's last value; a loaded chip is
    // made afresh at now and given its registers again.
    static constexpr std::size_t STATE_BYTES = 2 + 1 + 512 + OplTimers::STATE_BYTES;
    void save_state(StateWriter& w) const;
    void load_state(StateReader& r, std::uint64_t now);

private:
    class Chip;

    OplTimers timers_;
    std::uint16_t address_ = 0;
    std::array<std::uint8_t, 512> registers_{};
    std::unique_ptr<Chip> chip_;  // made at the first sound register written
};
