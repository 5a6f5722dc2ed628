// A whole run's sound kept for the WAV file that a batch run writes. The silence before
// the first sound is only counted, so that a guest that makes none costs no memory.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/sound/sound_sink.h"

class SoundRecording : public SoundSink {
public:
    void take(const StereoFrame* frames, std::size_t n) override;

    std::uint64_t frame_count() const { return leading_silence_ + frames_.size(); }
    std::uint64_t leading_silence() const { return leading_silence_; }
    const std::vector<StereoFrame>& frames() const { return frames_; }  // after the silence

private:
    std::uint64_t leading_silence_ = 0;
    std::vector<StereoFrame> frames_;
};
