#include "app/sound_output.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/file_names.h"
#include "app/pc_run_step.h"
#include "cpu/x86/pc_interface.h"
#include "host/audio/audio_device.h"
#include "host/wav_file.h"

namespace {

// A free run's sink: the host's audio device, opened at the first sound the guest makes,
// so that a silent guest opens nothing; without a device, one line says so and the run
// goes on unheard.
class DeviceAtFirstSound : public SoundSink {
public:
    void take(const StereoFrame* frames, std::size_t n) override
    {
        if (!device_ && !tried_) {
            if (std::all_of(frames, frames + n, [](const StereoFrame& f) { return f == StereoFrame{}; }))
                return;
            tried_ = true;
            std::string why_not;
            device_ = open_audio_device(why_not);
            if (!device_)
                std::fprintf(stderr, "Pas de peripherique audio (%s) : le son n'est pas joue\n", why_not.c_str());
        }
        if (device_)
            device_->take(frames, n);
    }

private:
    bool tried_ = false;
    std::unique_ptr<SoundSink> device_;
};

// A batch's recording, at most RECORDING_LIMIT_FRAMES long: a batch of a guest that
// halts for hours of guest time would otherwise write gigabytes of sound. Past the limit
// the sound is no longer made, and the end report says so.
constexpr std::uint64_t RECORDING_LIMIT_SECONDS = 600;
constexpr std::uint64_t RECORDING_LIMIT_FRAMES = RECORDING_LIMIT_SECONDS * 48000;

class Recording : public SoundSink {
public:
    explicit Recording(std::string path) : file_(std::move(path)) {}

    void take(const StereoFrame* frames, std::size_t n) override
    {
        const std::uint64_t room = RECORDING_LIMIT_FRAMES - frames_;
        const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(n, room));
        file_.take(frames, kept);
        frames_ += kept;
        if (frames_ == RECORDING_LIMIT_FRAMES) {
            cut_ = true;
            pc_board->sound().set_sink(nullptr);
        }
    }

    void finish() { file_.finish(); }
    bool cut() const { return cut_; }

private:
    WavFileSink file_;
    std::uint64_t frames_ = 0;
    bool cut_ = false;
};

std::unique_ptr<Recording> wav_file;
std::unique_ptr<DeviceAtFirstSound> device;

}  // namespace

void start_sound_output(const Session& session)
{
    if (pc_board == nullptr)
        return;
    pc_board->sound().set_soundfont(session.soundfont);
    if (session.silence)
        return;
    // A PC started again (Backspace, going back in time) sounds into the same output.
    if (session.is_batch()) {
        if (!wav_file)
            wav_file = std::make_unique<Recording>(session.file_beside(".wav"));
        if (!wav_file->cut())
            pc_board->sound().set_sink(wav_file.get());
    } else {
        if (!device)
            device = std::make_unique<DeviceAtFirstSound>();
        pc_board->sound().set_sink(device.get());
    }
}

void write_sound_file()
{
    if (pc_board == nullptr || !wav_file)
        return;
    pc_board->clock().set_instructions(guest_instructions);
    pc_board->sound().render_to(pc_board->clock().now());
    wav_file->finish();
}

void report_sound_devices(std::FILE* out)
{
    if (pc_board == nullptr)
        return;
    if (const std::string used = pc_board->sound().devices_used(); !used.empty())
        std::fprintf(out, "Son : %s\n", used.c_str());
    if (const std::string& error = pc_board->sound().midi_error(); !error.empty())
        std::fprintf(out, "General MIDI muet : %s\n", error.c_str());
    if (wav_file && wav_file->cut())
        std::fprintf(out, "Son enregistre : les %llu premieres secondes seulement\n",
                     static_cast<unsigned long long>(RECORDING_LIMIT_SECONDS));
}
