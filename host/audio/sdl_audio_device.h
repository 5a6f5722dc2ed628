// The SDL2 audio device as the mixer's sink: 48 kHz 16-bit stereo queued frames, the
// queue kept near 25 ms (queue_pacing.h).
#pragma once

#include <memory>
#include <string>

#include "devices/sound/sound_sink.h"

// Null, with SDL's reason, when there is no audio device (CI, a session over SSH).
std::unique_ptr<SoundSink> open_sdl_audio_device(std::string& why_not);
