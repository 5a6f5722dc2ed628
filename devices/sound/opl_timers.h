// The OPL's two timers and its status byte, which AdLib detection reads: registers 02h
// and 03h preset timer 1 (80 us steps) and timer 2 (320 us), 04h starts, masks and
// resets them. A timer overflows (256 - preset) steps after it starts and again every
// as many steps after that; an unmasked overflow sets its flag and bit 7 until 04h's
// bit 7 clears them. Time is guest ticks; nothing is raised on an IRQ line (an AdLib
// card wires none).
#pragma once

#include <array>
#include <cstdint>

#include "devices/state_bytes.h"

class OplTimers {
public:
    // Registers 02h, 03h and 04h of the first bank; other registers are not theirs.
    void write(std::uint8_t reg, std::uint8_t value, std::uint64_t now);

    // The status byte: bit 7 either flag, bit 6 timer 1's, bit 5 timer 2's; bits 0-4
    // read 0 on the OPL3 (an OPL2 gives 6: detections tell them apart that way).
    std::uint8_t status(std::uint64_t now);

    // Presets, masks, flags and whether each runs; a loaded running timer starts at now.
    static constexpr std::size_t STATE_BYTES = 4;
    void save_state(StateWriter& w) const;
    void load_state(StateReader& r, std::uint64_t now);

private:
    struct Timer {
        std::uint8_t preset = 0;
        bool running = false;
        bool masked = false;
        bool flag = false;
        std::uint64_t start = 0;          // tick of the last start
        std::uint64_t seen_through = 0;   // overflows up to here are in flag already
    };

    static std::uint64_t overflows(const Timer& t, std::uint32_t steps_per_second, std::uint64_t tick);
    static void catch_up(Timer& t, std::uint32_t steps_per_second, std::uint64_t now);

    std::array<Timer, 2> timers_{};
};
