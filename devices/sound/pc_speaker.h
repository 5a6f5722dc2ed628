// The PC speaker: high while port 0x61 bit 1 is set and PIT channel 2's OUT is high, so
// that both the timer's tones and a guest toggling bit 1 itself make its wave. Each edge
// lands at its exact guest tick; a channel 2 wave above 20 kHz (a pulse-width carrier)
// is heard as its average, as the speaker's cone hears it. The output passes a DC
// blocker, as the speaker's coupling does: a silent or a steady speaker gives 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/pit.h"
#include "devices/sound/band_limited_steps.h"

class PcSpeaker {
public:
    // Walks channel 2's edges since the last call up to now as the PIT and bit 1 have
    // stood since then. Called before a change to either (with the old state) and after
    // (with the new one), and before the mixer takes samples.
    void follow(const Pit& pit, bool data_bit, std::uint64_t now);

    // Adds the next n samples into out (mono).
    void mix_into(std::int32_t* out, std::size_t n);
    void skip(std::size_t n) { wave_.skip(n); }

    // Whether the speaker has ever moved.
    bool used() const { return used_; }

private:
    std::int32_t level_at(const Pit& pit, bool data_bit, std::uint64_t tick) const;
    void move_to(std::int32_t level, std::uint64_t tick);

    BandLimitedSteps wave_;
    std::int32_t level_ = 0;
    std::uint64_t through_ = 0;
    bool used_ = false;
    float blocked_in_ = 0;   // the DC blocker's last input and output
    float blocked_out_ = 0;
};
