/*
 * Keeps the last value of each register the guest writes and passes those that make sound to an
 * emulated chip, made at the first such write. Timer registers go to the timers alone, so a guest
 * that only probes for the card creates no chip. Loading a state replays the kept values into a
 * new chip.
 */
#include "devices/sound/opl3.h"

#include <adplug/nemuopl.h>

#include "devices/sound/sound_clock.h"

class Opl3::Chip : public RenderedChip {
public:
    explicit Chip(std::uint64_t now) { start_at(samples_before(now)); }

    void write(std::uint16_t reg, std::uint8_t value, std::uint64_t now)
    {
        render_to(samples_before(now));
        emulator_.write(reg, value);
    }

private:
    void render(std::int16_t* frames, std::size_t n) override { emulator_.update(frames, static_cast<int>(n)); }

    CNemuopl emulator_{static_cast<int>(SAMPLE_RATE)};
};

Opl3::Opl3() = default;
Opl3::~Opl3() = default;

void Opl3::write_address(int bank, std::uint8_t value)
{
    address_ = static_cast<std::uint16_t>(bank << 8 | value);
}

void Opl3::write_data(std::uint8_t value, std::uint64_t now)
{
    registers_[address_ & 0x1FF] = value;
    // The whole latch is compared, bank bit included: 104h, the four-operator register, goes on to
    // the chip and not to timer register 04h.
    if (address_ >= 0x02 && address_ <= 0x04) {
        timers_.write(static_cast<std::uint8_t>(address_), value, now);
        return;
    }
    if (!chip_)
        chip_ = std::make_unique<Chip>(now);
    chip_->write(address_, value, now);
}

void Opl3::mix_into(std::int32_t* out, std::uint64_t first, std::uint64_t end)
{
    if (chip_)
        chip_->mix_into(out, first, end);
}

void Opl3::save_state(StateWriter& w) const
{
    w.put(address_, 2);
    w.put(chip_ ? 1 : 0, 1);
    for (const std::uint8_t value : registers_)
        w.put(value, 1);
    timers_.save_state(w);
}

void Opl3::load_state(StateReader& r, std::uint64_t now)
{
    // The mask keeps the latch inside the 512 registers whatever the state holds.
    address_ = static_cast<std::uint16_t>(r.get(2) & 0x1FF);
    const bool made = r.get(1) != 0;
    for (std::uint8_t& value : registers_)
        value = static_cast<std::uint8_t>(r.get(1));
    timers_.load_state(r, now);
    chip_.reset();
    if (!made)
        return;
    chip_ = std::make_unique<Chip>(now);
    // The OPL3 mode and four-operator bits first, the key-on registers (B0h-B8h) last.
    const auto give = [&](std::uint16_t reg) { chip_->write(reg, registers_[reg], now); };
    // All these writes carry the tick the chip starts at, so no frame is rendered between them.
    give(0x105);
    give(0x104);
    // Dropping the bank bit makes this match 1B0h-1B8h as well.
    const auto key_on = [](std::uint16_t reg) { return (reg & 0xFF) >= 0xB0 && (reg & 0xFF) <= 0xB8; };
    for (std::uint16_t reg = 0; reg < 0x200; ++reg)
        if (reg != 0x105 && reg != 0x104 && !key_on(reg) && !(reg >= 0x02 && reg <= 0x04))
            give(reg);
    // A note starts only once its operators and levels are in place.
    for (std::uint16_t reg = 0; reg < 0x200; ++reg)
        if (key_on(reg))
            give(reg);
}
