// Checkpoint images in shared pages: an image taken after another holds only the pages
// that differ, gives back its own bytes, and shared pages count once.
#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "app/shared_pages.h"

namespace {

constexpr std::size_t PAGE = SharedPages::PAGE;
constexpr std::size_t COST = PAGE + SharedPages::PAGE_OVERHEAD;

TEST(SharedPages, AnImageAfterAnotherHoldsOnlyThePagesThatDiffer)
{
    std::vector<std::uint8_t> bytes(3 * PAGE + 100);  // the last page is short
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>(k * 7);
    const SharedPages first(bytes.data(), bytes.size(), nullptr);
    EXPECT_EQ(first.new_bytes(), 3 * COST + 100 + SharedPages::PAGE_OVERHEAD);

    bytes[PAGE + 5] ^= 1;  // one change in the second page
    const SharedPages second(bytes.data(), bytes.size(), &first);
    EXPECT_EQ(second.new_bytes(), COST);
    EXPECT_EQ(second.bytes(), bytes);
    bytes[PAGE + 5] ^= 1;
    EXPECT_EQ(first.bytes(), bytes) << "the first image is left as it was";

    std::unordered_set<const void*> seen;
    EXPECT_EQ(first.count_unseen(seen) + second.count_unseen(seen), first.new_bytes() + second.new_bytes());
    const SharedPages same(bytes.data(), bytes.size(), &first);
    EXPECT_EQ(same.new_bytes(), 0u);
    EXPECT_EQ(same.count_unseen(seen), 0u);
}

}  // namespace
