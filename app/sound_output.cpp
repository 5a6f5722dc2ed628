#include "app/sound_output.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/file_names.h"
#include "app/program_values.h"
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

std::unique_ptr<WavFileSink> wav_file;
std::unique_ptr<DeviceAtFirstSound> device;

}  // namespace

void start_sound_output(bool silenced, bool batch)
{
    if (pc_board == nullptr)
        return;
    pc_board->sound().set_soundfont(soundfont_path);
    if (silenced)
        return;
    if (batch) {
        wav_file = std::make_unique<WavFileSink>(with_extension(program_name, ".wav"));
        pc_board->sound().set_sink(wav_file.get());
    } else {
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
}
