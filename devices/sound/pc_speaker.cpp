/*
 * Turns channel 2's output and the data bit into level steps at guest ticks, then into samples
 * with the constant part filtered out. follow walks from through_ to now one change at a time, and
 * move_to passes on only real differences. mix_into later takes the samples in order, carrying the
 * filter's state from call to call.
 */
#include "devices/sound/pc_speaker.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "devices/guest_clock.h"

namespace {

constexpr std::int32_t HIGH_LEVEL = 12000;
constexpr std::uint32_t FASTEST_HEARD_PERIOD = PIT_HZ / 20000;  // ticks: 20 kHz
constexpr float DC_BLOCKER_POLE = 0.998f;  // about 15 Hz at 48 kHz

}  // namespace

std::int32_t PcSpeaker::level_at(const Pit& pit, bool data_bit, std::uint64_t tick) const
{
    if (!data_bit)
        return 0;
    // A wave of period 50 that is high for 25 ticks gives a steady 12000 * 25 / 50 = 6000.
    if (const std::optional<Pit::Wave> wave = pit.periodic_wave(2, tick); wave && wave->period < FASTEST_HEARD_PERIOD)
        return static_cast<std::int32_t>(std::int64_t{HIGH_LEVEL} * wave->high_ticks / wave->period);
    return pit.output(2, tick) ? HIGH_LEVEL : 0;
}

void PcSpeaker::move_to(std::int32_t level, std::uint64_t tick)
{
    if (level == level_)
        return;
    wave_.step(tick, level - level_);
    level_ = level;
    used_ = true;
}

void PcSpeaker::follow(const Pit& pit, bool data_bit, std::uint64_t now)
{
    std::uint64_t t = through_;
    // With the bit clear the level is 0 whatever channel 2 does, so there are no edges to walk.
    while (data_bit) {
        std::optional<std::uint64_t> change;
        // A carrier is passed in one step to the tick where it ends, not edge by edge; UINT64_MAX
        // means it has no end to wait for.
        if (const std::optional<Pit::Wave> wave = pit.periodic_wave(2, t); wave && wave->period < FASTEST_HEARD_PERIOD)
            change = wave->until != UINT64_MAX ? std::optional<std::uint64_t>(wave->until) : std::nullopt;
        else
            change = pit.next_output_change(2, t);
        if (!change || *change > now)
            break;
        t = *change;
        move_to(level_at(pit, data_bit, t), t);
    }
    through_ = std::max(through_, now);
    // Catches a change of the data bit or of the PIT's settings, which is not among the edges
    // walked above.
    move_to(level_at(pit, data_bit, through_), through_);
}

void PcSpeaker::mix_into(std::int32_t* out, std::size_t n)
{
    constexpr std::size_t CHUNK = 256;
    std::array<std::int32_t, CHUNK> raw{};
    for (std::size_t done = 0; done < n; done += CHUNK) {
        const std::size_t count = std::min(CHUNK, n - done);
        std::fill_n(raw.begin(), count, 0);
        wave_.mix_into(raw.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const float in = static_cast<float>(raw[i]);
            // From rest, a lasting step to 12000 gives 12000, then 11976, and so on down towards
            // 0.
            blocked_out_ = in - blocked_in_ + DC_BLOCKER_POLE * blocked_out_;
            blocked_in_ = in;
            out[done + i] += static_cast<std::int32_t>(std::lround(blocked_out_));
        }
    }
}
