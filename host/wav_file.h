// A 16-bit PCM stereo WAV file at 48 kHz: a run's recorded sound, its leading silence
// written out as zero frames.
#pragma once

#include <cstdio>

#include "devices/sound/sound_recording.h"

void write_wav(std::FILE* file, const SoundRecording& recording);
