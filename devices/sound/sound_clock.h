// Sound in guest time: the mixer's 48 kHz sample clock against the PIT ticks that every
// device is stamped with, so that a sample's place is a function of guest time alone.
#pragma once

#include <cstdint>

#include "devices/guest_clock.h"

constexpr std::uint32_t SAMPLE_RATE = 48000;

// The samples that lie wholly before tick: sample n covers [n, n + 1) / SAMPLE_RATE s.
constexpr std::uint64_t samples_before(std::uint64_t tick) { return scale_down(tick, SAMPLE_RATE, PIT_HZ); }

// Where tick falls between two samples, in 1/steps of a sample (0 to steps - 1).
constexpr std::uint32_t sample_phase(std::uint64_t tick, std::uint32_t steps)
{
    const std::uint64_t remainder = tick % PIT_HZ * SAMPLE_RATE % PIT_HZ;
    return static_cast<std::uint32_t>(remainder * steps / PIT_HZ);
}

// The first tick at or after sample n's start.
constexpr std::uint64_t tick_of_sample(std::uint64_t n) { return scale_up(n, PIT_HZ, SAMPLE_RATE); }

struct StereoFrame {
    std::int16_t left = 0;
    std::int16_t right = 0;
    bool operator==(const StereoFrame&) const = default;
};
