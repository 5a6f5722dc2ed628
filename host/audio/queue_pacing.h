// How many frames of a chunk the audio device's queue takes so that it stays near its
// target latency: a chunk is played as it is while the queue holds between half and
// twice the target, stretched (up to half as long again) when the queue runs low because
// the host fell behind, shortened or dropped when it holds too much. An empty queue (the
// first sound, or after a pause) is first given the target's worth of silence. The sound
// never runs ahead of the picture by more than twice the target (50 ms).
#pragma once

#include <cstddef>
#include <vector>

#include "devices/sound/sound_clock.h"

constexpr std::size_t TARGET_QUEUED_FRAMES = SAMPLE_RATE * 25 / 1000;  // 25 ms

std::size_t paced_length(std::size_t queued, std::size_t chunk);

// The silence to queue before the chunk.
std::size_t priming_silence(std::size_t queued);

// The chunk resampled linearly to length frames.
std::vector<StereoFrame> resampled(const StereoFrame* frames, std::size_t n, std::size_t length);
