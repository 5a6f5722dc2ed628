// Short queues of bytes in a device's saved state (device_state.h): a fixed number of slots,
// so that the state has one size whatever the queue holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "devices/device_state.h"

// A short queue (a deque or a vector) in a fixed place: its length, then `slots` bytes,
// the first ones its own.
template <typename Queue>
void save_queue(StateWriter& w, const Queue& queue, std::size_t slots)
{
    const std::size_t kept = std::min(queue.size(), slots);
    w.put(kept, 1);
    for (std::size_t i = 0; i < slots; ++i)
        w.put(i < kept ? queue[i] : 0, 1);
}

template <typename Queue>
void load_queue(StateReader& r, Queue& queue, std::size_t slots)
{
    const auto kept = static_cast<std::size_t>(r.get(1));
    queue.clear();
    for (std::size_t i = 0; i < slots; ++i) {
        const auto byte = static_cast<std::uint8_t>(r.get(1));
        if (i < kept)
            queue.push_back(byte);
    }
}
