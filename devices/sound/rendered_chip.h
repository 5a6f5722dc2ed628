// A sound chip emulated by a library that renders stereo frames on demand (the OPL3,
// the General MIDI synthesizer): before each write at a guest tick the chip renders up
// to that tick's sample, so a write takes effect at its own sample whatever the mixer's
// pace. The frames wait here until the mixer takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RenderedChip {
public:
    virtual ~RenderedChip() = default;

    // Adds frames up to (not including) sample `end` into out, interleaved stereo, out
    // holding sample `first` on; with out null none are rendered (nobody listens).
    void mix_into(std::int32_t* out, std::uint64_t first, std::uint64_t end);

protected:
    // The chip starts at sample `start`: it has no frames before it.
    void start_at(std::uint64_t sample) { rendered_ = mixed_ = sample; }
    // Renders the frames up to sample (a write at that sample comes next).
    void render_to(std::uint64_t sample);
    virtual void render(std::int16_t* frames, std::size_t n) = 0;

private:
    bool listened_ = true;
    std::uint64_t rendered_ = 0;  // the next sample the chip renders
    std::uint64_t mixed_ = 0;     // the first sample of pending_
    std::vector<std::int16_t> pending_;
};
