// A level that changes in steps at exact guest times, sampled at 48 kHz without
// aliasing: each step is spread over 32 samples by a windowed sinc, so a square wave or
// a 1-bit sample stream sounds as its edges' times say, not as the sample grid rounds
// them. The output lags the steps by 16 samples (1/3 ms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BandLimitedSteps {
public:
    // The level moves by delta at tick (never before the samples already read).
    void step(std::uint64_t tick, std::int32_t delta);

    // Adds the next n samples of the level into out.
    void mix_into(std::int32_t* out, std::size_t n);

    // Drops the next n samples (nobody listens), keeping the level.
    void skip(std::size_t n);

    // The sample that mix_into gives next.
    std::uint64_t next_sample() const { return next_sample_; }

private:
    std::uint64_t next_sample_ = 0;
    std::int64_t level_ = 0;                 // in 1/32768 of the output unit
    std::vector<std::int64_t> changes_;      // from next_sample_ on, per sample
};
