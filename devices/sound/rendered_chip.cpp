/*
 * Renders a chip's frames up to a sample and holds them until the mixer adds them to its buffer.
 */
#include "devices/sound/rendered_chip.h"

void RenderedChip::render_to(std::uint64_t sample)
{
    if (sample <= rendered_)
        return;
    const std::size_t n = static_cast<std::size_t>(sample - rendered_);
    if (listened_) {
        const std::size_t before = pending_.size();
        pending_.resize(before + 2 * n);
        // The address is taken after the resize, which may move the storage. Each frame takes two
        // values.
        render(pending_.data() + before, n);
    } else {
        mixed_ = sample;  // the chip's envelopes stand still while nobody listens
    }
    rendered_ = sample;
}

void RenderedChip::mix_into(std::int32_t* out, std::uint64_t first, std::uint64_t end)
{
    listened_ = out != nullptr;
    render_to(end);
    if (out == nullptr || end <= mixed_)
        return;
    const std::size_t n = static_cast<std::size_t>(end - mixed_);
    // With first at 1000 and mixed_ at 1100, the frames go in from out + 200.
    std::int32_t* to = out + 2 * (mixed_ - first);  // the chip began after the first sample
    for (std::size_t i = 0; i < 2 * n; ++i)
        to[i] += pending_[i];
    // Frames rendered beyond end stay for the next call.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(2 * n));
    mixed_ = end;
}
