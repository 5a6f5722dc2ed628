#include "app/sound_output.h"

#include <memory>

#include "app/file_names.h"
#include "app/program_values.h"
#include "app/pc_run_step.h"
#include "cpu/x86/pc_interface.h"
#include "devices/sound/sound_recording.h"
#include "host/file_replace.h"
#include "host/wav_file.h"

namespace {

std::unique_ptr<SoundRecording> recording;

}  // namespace

void start_sound_output(bool silenced, bool batch)
{
    if (pc_board == nullptr)
        return;
    pc_board->sound().set_soundfont(soundfont_path);
    if (silenced || !batch)
        return;
    recording = std::make_unique<SoundRecording>();
    pc_board->sound().set_sink(recording.get());
}

void write_sound_file()
{
    if (pc_board == nullptr || !recording)
        return;
    pc_board->clock().set_instructions(guest_instructions);
    pc_board->sound().render_to(pc_board->clock().now());
    replace_file(with_extension(program_name, ".wav"), [](std::FILE* file) { write_wav(file, *recording); });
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
