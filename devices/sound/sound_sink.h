// Where the mixer's samples go: the host's audio device, or a recording for the WAV file.
#pragma once

#include <cstddef>

#include "devices/sound/sound_clock.h"

class SoundSink {
public:
    virtual ~SoundSink() = default;
    // The next n frames at 48 kHz, in guest time.
    virtual void take(const StereoFrame* frames, std::size_t n) = 0;
};
