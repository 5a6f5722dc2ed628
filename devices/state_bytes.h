// Little-endian fields of a device's saved state, as the snapshot's -x block holds them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct StateWriter {
    std::vector<std::uint8_t>& out;
    void bytes(std::uint64_t v, unsigned n)
    {
        for (unsigned k = 0; k < n; ++k)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
};

// Reads within a block whose size the caller has checked.
struct StateReader {
    const std::uint8_t* at;
    std::uint64_t bytes(unsigned n)
    {
        std::uint64_t v = 0;
        for (unsigned k = 0; k < n; ++k)
            v |= std::uint64_t{at[k]} << (8 * k);
        at += n;
        return v;
    }
};

// A short queue of bytes (a deque or a vector) in a fixed place: its length, then `slots`
// bytes, the first ones its own.
template <typename Queue>
void save_queue(StateWriter& w, const Queue& queue, std::size_t slots)
{
    const std::size_t kept = std::min(queue.size(), slots);
    w.bytes(kept, 1);
    for (std::size_t i = 0; i < slots; ++i)
        w.bytes(i < kept ? queue[i] : 0, 1);
}

template <typename Queue>
void load_queue(StateReader& r, Queue& queue, std::size_t slots)
{
    const auto kept = static_cast<std::size_t>(r.bytes(1));
    queue.clear();
    for (std::size_t i = 0; i < slots; ++i) {
        const auto byte = static_cast<std::uint8_t>(r.bytes(1));
        if (i < kept)
            queue.push_back(byte);
    }
}
