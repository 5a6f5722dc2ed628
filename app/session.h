// One session of the program: the guest's file and size, the options of the command line,
// and the clock reading the benchmark report starts from. Start-up builds it; the run
// loop, the hotkeys, the batch and the end read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/file_names.h"

struct Session {
    std::string program_name;  // the guest file name as typed, ".com" added without a dot
    std::int32_t program_size = 0;
    std::vector<std::uint8_t> program_image;  // the guest's bytes as loaded: Backspace and
                                              // going back in time reload them with -x
    bool no_joystick = false;
    bool vsync_requested = false;  // recorded; nothing acts on it
    std::uint8_t frame_skip = 1;   // the frameskip value minus one
    // -c N: the guest runs N instructions per guest millisecond, paced to real time; 0: no
    // limit (and with -x, guest time is the host's).
    std::uint32_t cycles_per_ms = 0;
    // -b K: a headless run of K instructions without the console; 0: an ordinary session.
    std::uint64_t batch_instructions = 0;
    bool silence = false;   // -s: the PC's sound is neither played nor written
    std::string soundfont;  // -sf FILE: the General MIDI SoundFont; empty: the one installed
    // -m with -x: what the run did to each byte of the guest, written to NAME.map at the end.
    bool byte_map = false;
    // -rw with -x: the runaway detector (cpu/engine/runaway.h).
    bool runaway = false;
    // Taken when the guest is handed to the console (or to a batch run): the end sequence
    // and the report come only after it.
    std::optional<std::uint32_t> start_ms;

    bool is_batch() const { return batch_instructions != 0; }

    // Where F2 and F5/F6 (and a batch) write and read: NAME.bmp, NAME.zmb.
    std::string file_beside(std::string_view extension) const { return with_extension(program_name, extension); }
};

// The highest guest size that fits between 1586:0100 and the end of the 1 MB memory.
constexpr std::int32_t LARGEST_PROGRAM_SIZE = 960160;
