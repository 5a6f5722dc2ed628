/*
 * Forwards opening to one registered function; until one is set, the answer is null with "aucun"
 * as the reason.
 */
#include "host/audio/audio_device.h"

namespace {

AudioDeviceOpener device_opener = nullptr;

}  // namespace

void set_audio_device_opener(AudioDeviceOpener opener) { device_opener = opener; }

std::unique_ptr<SoundSink> open_audio_device(std::string& why_not)
{
    if (device_opener == nullptr) {
        why_not = "aucun";
        return nullptr;
    }
    return device_opener(why_not);
}
