// The host's audio device as the core sees it: a sink for the mixer's frames that main
// may provide (the SDL one); without it, or when it cannot open, sound is not played.
#pragma once

#include <memory>
#include <string>

#include "devices/sound/sound_sink.h"

using AudioDeviceOpener = std::unique_ptr<SoundSink> (*)(std::string& why_not);

void set_audio_device_opener(AudioDeviceOpener opener);

// The device, or null with the reason in why_not.
std::unique_ptr<SoundSink> open_audio_device(std::string& why_not);
