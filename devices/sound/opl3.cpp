#include "devices/sound/opl3.h"

#include <adplug/nemuopl.h>

#include <algorithm>

#include "devices/sound/sound_clock.h"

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
    if (!chip_) {
        chip_ = std::make_unique<CNemuopl>(static_cast<int>(SAMPLE_RATE));
        generated_ = mixed_ = samples_before(now);
    }
    generate_to(samples_before(now));
    chip_->write(address_, value);
}

void Opl3::generate_to(std::uint64_t sample)
{
    if (sample <= generated_)
        return;
    const std::size_t n = static_cast<std::size_t>(sample - generated_);
    if (listened_) {
        const std::size_t before = pending_.size();
        pending_.resize(before + 2 * n);
        chip_->update(pending_.data() + before, static_cast<int>(n));
    } else {
        mixed_ = sample;  // the chip's envelopes stand still while nobody listens
    }
    generated_ = sample;
}

void Opl3::mix_into(std::int32_t* out, std::uint64_t first, std::uint64_t end)
{
    listened_ = out != nullptr;
    if (!chip_)
        return;
    generate_to(end);
    if (out == nullptr || end <= mixed_)
        return;
    const std::size_t n = static_cast<std::size_t>(end - mixed_);
    std::int32_t* to = out + 2 * (mixed_ - first);  // the chip began after the first sample
    for (std::size_t i = 0; i < 2 * n; ++i)
        to[i] += pending_[i];
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(2 * n));
    mixed_ = end;
}
