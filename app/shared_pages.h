// A byte image kept as 4 KB pages, each shared with the image it was taken after where the
// two are equal: successive checkpoints of the PC hold only the pages the run changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class SharedPages {
public:
    static constexpr std::size_t PAGE = 4096;
    // What one page costs beyond its bytes (its block and its count of holders).
    static constexpr std::size_t PAGE_OVERHEAD = 64;

    SharedPages() = default;
    // The image of size bytes, sharing the pages of `before` that are equal.
    SharedPages(const std::uint8_t* bytes, std::size_t size, const SharedPages* before);

    std::size_t size() const { return size_; }
    void copy_to(std::uint8_t* out) const;
    std::vector<std::uint8_t> bytes() const;

    // The memory of the pages this image made (not taken from `before`).
    std::size_t new_bytes() const { return new_bytes_; }
    // Adds to `seen` the pages not already in it; returns their memory.
    std::size_t count_unseen(std::unordered_set<const void*>& seen) const;

private:
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> pages_;
    std::size_t size_ = 0;
    std::size_t new_bytes_ = 0;
};
