// The command line: file names and the options "j"/"joy", "v"/"vsync", "h"/"help",
// "f"/"frameskip" XX, "x"/"extended", "c"/"cycles" N, "b"/"batch" K, "s"/"silence",
// "sf"/"soundfont" FILE, "l"/"listing" FILE, "m"/"map" and "hm"/"history" MB after "-" or
// "/".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The most -hm takes: 64 GB of history.
constexpr std::uint64_t LARGEST_HISTORY_MB = 65536;

struct CommandLine {
    bool show_usage = true;
    std::string program_path;  // lower-cased, for the usage text
    std::string file_name;     // the last file name as typed, ".com" added when it has no dot
    bool no_joystick = false;
    bool vsync_requested = false;
    bool pc = false;  // -x: a whole real-mode PC instead of the subset
    std::optional<std::uint8_t> frame_skip;  // the frameskip value minus one, when given
    std::optional<std::uint32_t> cycles_per_ms;         // -c N: instructions per guest millisecond
    std::optional<std::uint64_t> batch_instructions;    // -b K: a headless run of K instructions
    bool silence = false;  // -s: no sound out, neither heard nor written
    std::string soundfont;  // -sf FILE: the General MIDI SoundFont instead of the installed one
    bool byte_map = false;  // -m: with -x, NAME.map at the end
    bool runaway = false;   // -rw: with -x, runs stop when IP leaves the guest's bytes
    std::string listing_file;  // -l FILE: the guest's nasm listing; empty: NAME.lst if it is there
    std::optional<std::uint32_t> history_mb;  // -hm MB: the memory going back in time may use
    std::string error;  // a value that -c, -b or -hm cannot take: the message, and no run
    // What was ignored (an unknown option, a guest name before the last one): the
    // messages for standard error; the run goes on.
    std::vector<std::string> warnings;
};

// arguments[0] is the program's own path. Options are matched after lower-casing; file
// names are kept as typed, since the host's file names are case-sensitive.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// A signed decimal number as the C library's atoi reads it: leading blanks, an optional
// sign, digits up to the first non-digit; no digits give 0. Overlong numbers wrap.
std::int32_t decimal_value(std::string_view text);
