// The General MIDI synthesizer behind the MPU-401: FluidSynth with a SoundFont, loaded
// on first use from the shared library (a guest without MIDI maps none of it). Renders
// 48 kHz stereo; messages take effect at the synthesizer's next 64-frame block, which
// depends only on the frames rendered, so a run is the same every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GeneralMidiSynth {
public:
    // The SoundFont named, or with an empty name the largest General MIDI one that
    // Debian installs (FluidR3 from fluid-soundfont-gm, else TimGM6mb). Null, with the
    // reason in error, when the library or the SoundFont cannot be loaded.
    static std::unique_ptr<GeneralMidiSynth> open(const std::string& soundfont, std::string& error);

    ~GeneralMidiSynth();
    GeneralMidiSynth(const GeneralMidiSynth&) = delete;
    GeneralMidiSynth& operator=(const GeneralMidiSynth&) = delete;

    // A whole message, status first (as MidiParser gives it).
    void play(const std::vector<std::uint8_t>& message);
    void render(std::int16_t* frames, std::size_t n);

    struct Library;  // the library's functions

private:
    GeneralMidiSynth(const Library& library, void* settings, void* synth);

    const Library& library_;
    void* settings_;
    void* synth_;
};
