// Where the mixer's samples go: the host's audio device, or a recording for the WAV file.
#pragma once

#include <cstddef>

#include "devices/sound/sound_clock.h"

class SoundSink {
public:
    virtual ~SoundSink() = default;
    // The next n frames at 48 kHz, in guest time.
    virtual void take(const StereoFrame* frames, std::size_t n) = 0;

    // Whether it plays as the guest runs (an audio device), rather than keeping every
    // frame (a file): a live sink is given no more than the last second after a long
    // stop (the debugger's prompt under host time), which nobody would hear in time.
    virtual bool live() const { return true; }
};
