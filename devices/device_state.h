// The PC's devices as bytes, for the -x snapshots: each device writes its state in one
// order and reads it back in the same order, little-endian. Times are guest ticks; a
// state read back at another guest time is moved by `shift` ticks, so that the device
// goes on as it was at the moment it was saved.
#pragma once

#include <cstdint>
#include <vector>

class StateWriter {
public:
    explicit StateWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::uint64_t value, unsigned bytes)
    {
        for (unsigned k = 0; k < bytes; ++k)
            out_.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
    void flag(bool value) { put(value ? 1 : 0, 1); }

private:
    std::vector<std::uint8_t>& out_;
};

// Reads past the end give 0 and mark the reader failed: the caller drops what it read.
class StateReader {
public:
    StateReader(const std::uint8_t* at, std::size_t size) : at_(at), end_(at + size) {}
    std::uint64_t get(unsigned bytes)
    {
        if (static_cast<std::size_t>(end_ - at_) < bytes) {
            failed_ = true;
            at_ = end_;
            return 0;
        }
        std::uint64_t value = 0;
        for (unsigned k = 0; k < bytes; ++k)
            value |= std::uint64_t{at_[k]} << (8 * k);
        at_ += bytes;
        return value;
    }
    bool flag() { return get(1) != 0; }
    // Everything was read, nothing more.
    bool complete() const { return !failed_ && at_ == end_; }
    bool failed() const { return failed_; }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool failed_ = false;
};
