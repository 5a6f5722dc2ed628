// The values start-up sets for the whole run: the guest's name and size and the options.
#pragma once

#include <cstdint>
#include <string>

inline std::string program_name;  // the guest file name as typed, ".com" added without a dot
inline std::string derived_name;  // where the hotkeys build the ".bmp" and ".zmb" names
inline std::int32_t program_size = 0;
inline std::int32_t no_joystick = 0;
inline std::int32_t vsync_requested = 0;  // recorded; nothing acts on it
inline std::uint8_t frame_skip = 1;       // the frameskip value minus one

// The highest guest size that fits between 1586:0100 and the end of the 1 MB memory.
constexpr std::int32_t LARGEST_PROGRAM_SIZE = 960160;

// -c N: the guest runs N instructions per guest millisecond, paced to real time; 0: no
// limit (and with -x, guest time is the host's).
inline std::uint32_t cycles_per_ms = 0;
// -b K: a headless run of K instructions without the console; 0: an ordinary session.
inline std::uint64_t batch_instructions = 0;
// -s: the PC's sound is neither played nor written.
inline bool sound_silenced = false;
// -sf FILE: the General MIDI SoundFont; empty: the one installed.
inline std::string soundfont_path;
