/*
 * Spreads each level step over a list of per-sample changes, which reading then sums into a
 * running level. step adds its kernel at an offset from next_sample_; mix_into and skip consume
 * changes from the front and advance next_sample_ by the same amount, so either one leaves the
 * same level behind.
 */
#include "devices/sound/band_limited_steps.h"

#include <array>
#include <cmath>
#include <numbers>

#include "devices/sound/sound_clock.h"

namespace {

constexpr int TAPS = 32;
constexpr int PHASES = 64;
constexpr int KERNEL_BITS = 15;
constexpr std::int64_t KERNEL_ONE = std::int64_t{1} << KERNEL_BITS;
constexpr double CUTOFF = 0.7;  // of the Nyquist frequency: 16.8 kHz

using Kernel = std::array<std::array<std::int32_t, TAPS>, PHASES>;

// Blackman-windowed sinc per phase, in integers that sum to exactly KERNEL_ONE: a step
// changes the level by exactly its size once it has passed, and no rounding builds up.
Kernel make_kernel()
{
    Kernel kernel{};
    for (int phase = 0; phase < PHASES; ++phase) {
        std::array<double, TAPS> taps{};
        double sum = 0;
        for (int k = 0; k < TAPS; ++k) {
            // Distance in samples from the step to tap k: at phase 32, half a sample, tap 16 lies
            // at -0.5 and tap 17 at 0.5.
            const double x = k - TAPS / 2 - static_cast<double>(phase) / PHASES;
            const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * CUTOFF * x) / (std::numbers::pi * CUTOFF * x);
            const double w = (x + TAPS / 2) / TAPS;  // 0 to 1 across the window
            const double window = w <= 0 || w >= 1 ? 0.0
                                                   : 0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) +
                                                         0.08 * std::cos(4 * std::numbers::pi * w);
            taps[k] = sinc * window;
            sum += taps[k];
        }
        std::int64_t total = 0;
        for (int k = 0; k < TAPS; ++k) {
            kernel[phase][k] = static_cast<std::int32_t>(std::lround(taps[k] / sum * KERNEL_ONE));
            total += kernel[phase][k];
        }
        // Rounding the taps one by one can miss KERNEL_ONE by a few units; the centre tap absorbs
        // the difference.
        kernel[phase][TAPS / 2] += static_cast<std::int32_t>(KERNEL_ONE - total);
    }
    return kernel;
}

const Kernel& kernel()
{
    static const Kernel table = make_kernel();
    return table;
}

}  // namespace

void BandLimitedSteps::step(std::uint64_t tick, std::int32_t delta)
{
    std::uint64_t sample = samples_before(tick);
    std::uint32_t phase = sample_phase(tick, PHASES);
    // The step's own sample has already been read, so the step starts at the next unread one;
    // otherwise the unsigned subtraction below would wrap.
    if (sample < next_sample_) {
        sample = next_sample_;
        phase = 0;
    }
    const std::size_t first = static_cast<std::size_t>(sample - next_sample_);
    if (changes_.size() < first + TAPS)
        changes_.resize(first + TAPS, 0);
    const std::array<std::int32_t, TAPS>& taps = kernel()[phase];
    // Overlapping steps simply add up. A delta of 100 adds 100 * 32768 in total over the taps,
    // which the shift in mix_into brings back to 100.
    for (int k = 0; k < TAPS; ++k)
        changes_[first + static_cast<std::size_t>(k)] += std::int64_t{delta} * taps[static_cast<std::size_t>(k)];
}

void BandLimitedSteps::mix_into(std::int32_t* out, std::size_t n)
{
    const std::size_t pending = std::min(n, changes_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Past the last pending change the level holds, and out still receives it.
        if (i < pending)
            level_ += changes_[i];
        out[i] += static_cast<std::int32_t>(level_ >> KERNEL_BITS);
    }
    changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(pending));
    next_sample_ += n;
}

void BandLimitedSteps::skip(std::size_t n)
{
    const std::size_t pending = std::min(n, changes_.size());
    for (std::size_t i = 0; i < pending; ++i)
        level_ += changes_[i];
    changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(pending));
    next_sample_ += n;
}
