// The environment block DOS gives a program on the PC (-x), in a memory block of its own
// below the program's: NAME=value strings, an empty one, the word 1 and the program's
// own path (DOS 3 on), its segment at PSP:002Ch.
#pragma once

#include <cstdint>
#include <string>

struct DosStart {
    std::string program_path = "C:\\PROGRAM.COM";  // as the environment names the program
    // BLASTER=A220 I7 D1 T3 is in the environment: a Sound Blaster is there.
    bool sound_blaster = false;
};

// Where the block goes: its MCB at ENVIRONMENT_SEGMENT - 1, before the program's.
constexpr std::uint16_t ENVIRONMENT_PARAGRAPHS = 0x0F;

// "C:\NAME.COM" for a guest file at host path (its last part, in upper case).
std::string dos_program_path(const std::string& host_path);

// Writes the block at segment (owned by psp, in an 'M' block) and its segment into the
// PSP. Returns the segment of the block's MCB, where the MCB chain now starts.
std::uint16_t write_environment(std::uint8_t* memory, std::uint16_t psp, const DosStart& start);
