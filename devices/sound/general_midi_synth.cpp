/*
 * Plays MIDI messages through FluidSynth, whose functions are looked up at run time instead of
 * being linked. open fetches the shared function table, picks a SoundFont and builds the settings
 * and synthesizer, which the returned object owns until its destructor. play then hands messages
 * to that synthesizer and render draws the audio from it. The table is static, so the reference
 * each object keeps to it stays valid.
 */
#include "devices/sound/general_midi_synth.h"

#include <fluidsynth.h>

#include <dlfcn.h>

#include <filesystem>

#include "devices/sound/sound_clock.h"

// The functions of libfluidsynth that the synthesizer calls, found when first needed.
struct GeneralMidiSynth::Library {
    // Each pointer takes its type from the FluidSynth header through decltype, which needs the
    // declaration but no link to the function.
    decltype(&new_fluid_settings) new_settings = nullptr;
    decltype(&delete_fluid_settings) delete_settings = nullptr;
    decltype(&fluid_settings_setnum) setnum = nullptr;
    decltype(&fluid_settings_setint) setint = nullptr;
    decltype(&new_fluid_synth) new_synth = nullptr;
    decltype(&delete_fluid_synth) delete_synth = nullptr;
    decltype(&fluid_synth_sfload) sfload = nullptr;
    decltype(&fluid_synth_noteon) noteon = nullptr;
    decltype(&fluid_synth_noteoff) noteoff = nullptr;
    decltype(&fluid_synth_cc) cc = nullptr;
    decltype(&fluid_synth_program_change) program_change = nullptr;
    decltype(&fluid_synth_channel_pressure) channel_pressure = nullptr;
    decltype(&fluid_synth_key_pressure) key_pressure = nullptr;
    decltype(&fluid_synth_pitch_bend) pitch_bend = nullptr;
    decltype(&fluid_synth_sysex) sysex = nullptr;
    decltype(&fluid_synth_system_reset) system_reset = nullptr;
    decltype(&fluid_synth_write_s16) write_s16 = nullptr;
    decltype(&fluid_set_log_function) set_log_function = nullptr;
};

namespace {

using Library = GeneralMidiSynth::Library;

// Tried in this order; the first path that exists is taken.
const char* const SOUNDFONTS[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",  // fluid-soundfont-gm: larger, when present
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

// F is deduced from the field that receives the pointer. The cast accepts any function type, so
// the name and the field must agree in every call.
template <typename F>
bool find(void* handle, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

bool load(Library& l)
{
    // RTLD_NOW resolves the library's own function references here, so an unresolved one fails the
    // load and not a later call. RTLD_LOCAL keeps its symbols out of the lookups of other
    // libraries.
    void* handle = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
    // The chain stops at the first name not found, so a partly filled table counts as not loaded.
    return handle != nullptr && find(handle, "new_fluid_settings", l.new_settings) &&
           find(handle, "delete_fluid_settings", l.delete_settings) && find(handle, "fluid_settings_setnum", l.setnum) &&
           find(handle, "fluid_settings_setint", l.setint) && find(handle, "new_fluid_synth", l.new_synth) &&
           find(handle, "delete_fluid_synth", l.delete_synth) && find(handle, "fluid_synth_sfload", l.sfload) &&
           find(handle, "fluid_synth_noteon", l.noteon) && find(handle, "fluid_synth_noteoff", l.noteoff) &&
           find(handle, "fluid_synth_cc", l.cc) && find(handle, "fluid_synth_program_change", l.program_change) &&
           find(handle, "fluid_synth_channel_pressure", l.channel_pressure) &&
           find(handle, "fluid_synth_key_pressure", l.key_pressure) &&
           find(handle, "fluid_synth_pitch_bend", l.pitch_bend) && find(handle, "fluid_synth_sysex", l.sysex) &&
           find(handle, "fluid_synth_system_reset", l.system_reset) &&
           find(handle, "fluid_synth_write_s16", l.write_s16) &&
           find(handle, "fluid_set_log_function", l.set_log_function);
}

const Library* fluidsynth()
{
    static Library library;
    // Initialized once per process: a failed load is remembered too, and later calls get null
    // without another try.
    static const bool loaded = load(library);
    return loaded ? &library : nullptr;
}

std::string installed_soundfont()
{
    for (const char* path : SOUNDFONTS)
        if (std::filesystem::exists(path))
            return path;
    return {};
}

fluid_synth_t* as_synth(void* synth) { return static_cast<fluid_synth_t*>(synth); }

}  // namespace

std::unique_ptr<GeneralMidiSynth> GeneralMidiSynth::open(const std::string& soundfont, std::string& error)
{
    const Library* l = fluidsynth();
    if (l == nullptr) {
        error = "libfluidsynth introuvable";
        return nullptr;
    }
    // A path given by the caller is not checked here; a wrong one shows up when sfload fails.
    const std::string path = soundfont.empty() ? installed_soundfont() : soundfont;
    if (path.empty()) {
        error = "aucune SoundFont General MIDI installee";
        return nullptr;
    }
    // A null function silences that log level. This comes before the settings and the synthesizer
    // are made, so messages from their creation are silenced as well.
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        l->set_log_function(level, nullptr, nullptr);
    fluid_settings_t* settings = l->new_settings();
    // new_synth reads the settings when it builds the synthesizer, so they must be set before that
    // call.
    l->setnum(settings, "synth.sample-rate", SAMPLE_RATE);
    l->setnum(settings, "synth.gain", 0.6);
    l->setint(settings, "synth.cpu-cores", 1);
    // Without the thread-safe API the synthesizer does no locking of its own, so play and render
    // must not overlap on two threads.
    l->setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = l->new_synth(settings);
    // The last argument, 1, resets the channels' presets so that they use the new SoundFont. On
    // failure whatever was built is freed here, since no object owns it yet.
    if (synth == nullptr || l->sfload(synth, path.c_str(), 1) == FLUID_FAILED) {
        if (synth != nullptr)
            l->delete_synth(synth);
        l->delete_settings(settings);
        error = "SoundFont illisible : " + path;
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<GeneralMidiSynth>(new GeneralMidiSynth(*l, settings, synth));
}

GeneralMidiSynth::GeneralMidiSynth(const Library& library, void* settings, void* synth)
    : library_(library), settings_(settings), synth_(synth)
{
}

GeneralMidiSynth::~GeneralMidiSynth()
{
    // The synthesizer goes first because it refers to the settings.
    library_.delete_synth(as_synth(synth_));
    library_.delete_settings(static_cast<fluid_settings_t*>(settings_));
}

// The message must hold at least its status byte. Data bytes that are absent count as 0.
void GeneralMidiSynth::play(const std::vector<std::uint8_t>& m)
{
    fluid_synth_t* synth = as_synth(synth_);
    const int channel = m[0] & 0x0F;
    const int d1 = m.size() > 1 ? m[1] : 0;
    const int d2 = m.size() > 2 ? m[2] : 0;
    switch (m[0] & 0xF0) {
    case 0x80:
        library_.noteoff(synth, channel, d1);
        return;
    case 0x90:
        library_.noteon(synth, channel, d1, d2);  // velocity 0 is a note off
        return;
    case 0xA0:
        library_.key_pressure(synth, channel, d1, d2);
        return;
    case 0xB0:
        library_.cc(synth, channel, d1, d2);
        return;
    case 0xC0:
        library_.program_change(synth, channel, d1);
        return;
    case 0xD0:
        library_.channel_pressure(synth, channel, d1);
        return;
    case 0xE0:
        // The first data byte is the low seven bits, the second the high seven: 0x00 and 0x40 give
        // 8192, the centre position.
        library_.pitch_bend(synth, channel, d1 | d2 << 7);
        return;
    default:
        break;
    }
    // FluidSynth takes the body without the F0 and F7 framing: F0 7E 7F 09 01 F7 passes the four
    // bytes from 7E to 01.
    if (m[0] == 0xF0 && m.size() >= 2)
        library_.sysex(synth, reinterpret_cast<const char*>(m.data() + 1),
                       static_cast<int>(m.size() - (m.back() == 0xF7 ? 2 : 1)), nullptr, nullptr, nullptr, 0);
    else if (m[0] == 0xFF)
        library_.system_reset(synth);
}

void GeneralMidiSynth::render(std::int16_t* frames, std::size_t n)
{
    // Left samples go to even indexes and right ones to odd, so frames must have room for 2 * n
    // values.
    library_.write_s16(as_synth(synth_), static_cast<int>(n), frames, 0, 2, frames, 1, 2);
}
