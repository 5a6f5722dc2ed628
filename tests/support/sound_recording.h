// A sink that keeps every frame the mixer hands it, for the sound devices' tests.
#pragma once

#include <vector>

#include "devices/sound/sound_sink.h"

class SoundRecording : public SoundSink {
public:
    void take(const StereoFrame* frames, std::size_t n) override { frames_.insert(frames_.end(), frames, frames + n); }
    bool live() const override { return false; }
    const std::vector<StereoFrame>& frames() const { return frames_; }

    std::vector<std::int16_t> left() const
    {
        std::vector<std::int16_t> samples;
        for (const StereoFrame& f : frames_)
            samples.push_back(f.left);
        return samples;
    }

private:
    std::vector<StereoFrame> frames_;
};
