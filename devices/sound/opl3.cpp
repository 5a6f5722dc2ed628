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
