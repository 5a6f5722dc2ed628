/*
 * Computes how much of a chunk to queue from the queue's current length, and stretches or shrinks
 * frames to that length. The functions keep no state.
 */
#include "host/audio/queue_pacing.h"

#include <algorithm>

std::size_t paced_length(std::size_t queued, std::size_t chunk)
{
    if (queued == 0)
        return chunk;  // after the priming silence
    // With 48000 frames a second the target is 1200: 500 queued and a chunk of 800 give min(1200,
    // 1500) = 1200.
    if (queued < TARGET_QUEUED_FRAMES / 2)
        return std::min(chunk * 3 / 2, chunk + (TARGET_QUEUED_FRAMES - queued));
    if (queued > 2 * TARGET_QUEUED_FRAMES) {
        const std::size_t excess = queued - TARGET_QUEUED_FRAMES;
        // With 2500 queued the excess is 1300, so a chunk of 2000 shrinks to 700 and one of 1300
        // or less is dropped.
        return excess >= chunk ? 0 : chunk - excess;
    }
    return chunk;
}

std::size_t priming_silence(std::size_t queued) { return queued == 0 ? TARGET_QUEUED_FRAMES : 0; }

std::vector<StereoFrame> resampled(const StereoFrame* frames, std::size_t n, std::size_t length)
{
    std::vector<StereoFrame> out(length);
    if (n == 0)
        return out;
    for (std::size_t i = 0; i < length; ++i) {
        // First and last frames map onto each other: 3 frames stretched to 5 are read at 0, 0.5,
        // 1, 1.5 and 2.
        const double at = length > 1 ? static_cast<double>(i) * static_cast<double>(n - 1) / static_cast<double>(length - 1) : 0.0;
        const std::size_t k = static_cast<std::size_t>(at);
        const double f = at - static_cast<double>(k);
        const StereoFrame& a = frames[k];
        const StereoFrame& b = frames[std::min(k + 1, n - 1)];
        out[i] = StereoFrame{static_cast<std::int16_t>(a.left + (b.left - a.left) * f),
                             static_cast<std::int16_t>(a.right + (b.right - a.right) * f)};
    }
    return out;
}
