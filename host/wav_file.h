// A batch run's sound as a 16-bit PCM stereo WAV file at 48 kHz, streamed to a temporary
// file beside NAME.wav as the frames come and renamed over it when the run ends whole
// (as replace_file does): a long run's sound costs no memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "devices/sound/sound_sink.h"

class WavFileSink : public SoundSink {
public:
    explicit WavFileSink(std::string path);
    ~WavFileSink() override;  // an unfinished file is removed
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    void take(const StereoFrame* frames, std::size_t n) override;
    bool live() const override { return false; }

    // Gives the header its sizes and renames the file over path; nothing when it could
    // not be opened or written.
    void finish();

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::uint64_t frames_ = 0;
};
