/*
 * Cuts a byte image into pages and reuses the previous image's page at the same index when its
 * contents match. Pages are constant and reference counted, so an older image can be destroyed
 * without harming later ones.
 */
#include "app/shared_pages.h"

#include <algorithm>
#include <cstring>

SharedPages::SharedPages(const std::uint8_t* bytes, std::size_t size, const SharedPages* before) : size_(size)
{
    for (std::size_t offset = 0, k = 0; offset < size; offset += PAGE, ++k) {
        const std::size_t length = std::min(PAGE, size - offset);
        // Sizes are compared before bytes, so a shorter last page is never read past its end.
        const bool same = before != nullptr && k < before->pages_.size() &&
                          before->pages_[k]->size() == length &&
                          std::memcmp(before->pages_[k]->data(), bytes + offset, length) == 0;
        if (same) {
            pages_.push_back(before->pages_[k]);
            continue;
        }
        pages_.push_back(std::make_shared<const std::vector<std::uint8_t>>(bytes + offset, bytes + offset + length));
        new_bytes_ += length + PAGE_OVERHEAD;
    }
}

void SharedPages::copy_to(std::uint8_t* out) const
{
    for (const auto& page : pages_) {
        std::memcpy(out, page->data(), page->size());
        out += page->size();
    }
}

std::vector<std::uint8_t> SharedPages::bytes() const
{
    std::vector<std::uint8_t> all(size_);
    copy_to(all.data());
    return all;
}

std::size_t SharedPages::count_unseen(std::unordered_set<const void*>& seen) const
{
    std::size_t total = 0;
    // Passing the same set for several images counts a page they share only once.
    for (const auto& page : pages_)
        if (seen.insert(page.get()).second)
            total += page->size() + PAGE_OVERHEAD;
    return total;
}
