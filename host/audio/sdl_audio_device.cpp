/*
 * Opens the default SDL playback device and wraps it as a sink that pushes frames into SDL's
 * queue. Each chunk is first measured against what is still queued, then preceded by silence,
 * resampled or dropped as the pacing functions decide. Standard error is silenced only while the
 * device is being opened.
 */
#include "host/audio/sdl_audio_device.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include "host/audio/queue_pacing.h"

namespace {

class SdlAudioDevice : public SoundSink {
public:
    // Takes over both the open device and one reference to the audio subsystem; the destructor
    // gives back both, the device first.
    explicit SdlAudioDevice(SDL_AudioDeviceID device) : device_(device) {}
    ~SdlAudioDevice() override
    {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // A copy would close the same device twice.
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void take(const StereoFrame* frames, std::size_t n) override
    {
        // SDL counts bytes; the pacing works in frames. The value is read before any silence is
        // added, so an empty queue still counts as 0 below and the chunk then goes in whole after
        // the silence.
        const std::size_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(StereoFrame);
        if (const std::size_t silence = priming_silence(queued); silence != 0) {
            const std::vector<StereoFrame> zeros(silence);
            SDL_QueueAudio(device_, zeros.data(), static_cast<Uint32>(silence * sizeof(StereoFrame)));
        }
        const std::size_t length = paced_length(queued, n);
        if (length == n) {
            // The usual case queues the caller's frames directly, without a temporary vector.
            SDL_QueueAudio(device_, frames, static_cast<Uint32>(n * sizeof(StereoFrame)));
        } else if (length != 0) {
            const std::vector<StereoFrame> paced = resampled(frames, n, length);
            SDL_QueueAudio(device_, paced.data(), static_cast<Uint32>(length * sizeof(StereoFrame)));
        }
    }

private:
    SDL_AudioDeviceID device_;
};

// Standard error sent to /dev/null while it lives: the sound libraries under SDL (ALSA)
// print their own failures there, and the run says in one line what it means.
class QuietStandardError {
public:
    QuietStandardError() : saved_(dup(STDERR_FILENO))
    {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            // Descriptor 2 now refers to /dev/null by itself, so the extra descriptor can be
            // closed at once.
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStandardError()
    {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

}  // namespace

std::unique_ptr<SoundSink> open_sdl_audio_device(std::string& why_not)
{
    // Declared first and so destroyed last: the silence covers every SDL call here, on the failure
    // paths too.
    const QuietStandardError quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C and SIGTERM stay the program's
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why_not = SDL_GetError();
        return nullptr;
    }
    // Zeroed, so the callback stays null, which SDL requires for SDL_QueueAudio to be usable.
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(SAMPLE_RATE);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 512;
    SDL_AudioSpec got{};
    // The final 0 allows no change of format: SDL converts if the hardware differs, so frames can
    // be queued as they are.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device == 0) {
        // Copied before the subsystem is shut down, as later SDL calls may replace the message.
        why_not = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; without this the queue would fill and nothing would be heard.
    SDL_PauseAudioDevice(device, 0);
    return std::make_unique<SdlAudioDevice>(device);
}
