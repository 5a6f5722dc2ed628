// Breakpoints and write watches as the console sets them and the run engine reads them:
// a toggle sets then clears, and every change bumps the generation.
#include <gtest/gtest.h>

#include <set>

#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/memory.h"

namespace {

TEST(DebugPoints, ToggleSetsThenClearsAndEachChangeBumpsTheGeneration)
{
    clear_breakpoints();
    std::uint64_t generation = debug_points_generation;

    EXPECT_TRUE(toggle_breakpoint(0x15965));
    EXPECT_GT(debug_points_generation, generation);
    generation = debug_points_generation;
    EXPECT_TRUE(toggle_breakpoint(0x00000));
    EXPECT_TRUE(toggle_breakpoint(0xFFFFF));
    EXPECT_TRUE(is_breakpoint(0x15965));
    EXPECT_FALSE(is_breakpoint(0x15966));
    EXPECT_EQ(breakpoints(), (std::set<std::uint32_t>{0x00000, 0x15965, 0xFFFFF}));

    EXPECT_FALSE(toggle_breakpoint(0x15965)) << "a second toggle clears";
    EXPECT_GT(debug_points_generation, generation);
    generation = debug_points_generation;
    EXPECT_FALSE(is_breakpoint(0x15965));
    EXPECT_EQ(breakpoints().size(), 2u);

    clear_breakpoints();
    EXPECT_GT(debug_points_generation, generation);
    EXPECT_TRUE(breakpoints().empty());
    EXPECT_FALSE(is_breakpoint(0xFFFFF));
}

TEST(DebugPoints, WatchesKeepTheirOrderUntilCleared)
{
    clear_watches();
    std::uint64_t generation = debug_points_generation;
    add_watch({0xA0000, 0x10000});
    EXPECT_GT(debug_points_generation, generation);
    generation = debug_points_generation;
    add_watch({0x15960, 1});
    add_watch({0x15960, 1});  // a second watch on the same byte is kept
    ASSERT_EQ(watches().size(), 3u);
    EXPECT_EQ(watches()[0].linear, 0xA0000u);
    EXPECT_EQ(watches()[0].length, 0x10000u);
    EXPECT_EQ(watches()[1].linear, 0x15960u);
    EXPECT_EQ(watches()[1].length, 1u);
    EXPECT_GT(debug_points_generation, generation);

    generation = debug_points_generation;
    clear_watches();
    EXPECT_TRUE(watches().empty());
    EXPECT_GT(debug_points_generation, generation);
}

// The watched bytes' attribute follows the list: marking again after a change clears
// the bytes of watches that went, including one that wraps at 1 MB.
TEST(DebugPoints, WatchAttributesFollowTheListWhenItChanges)
{
    auto watched = [](std::uint32_t a) { return (memory_attributes[a] & attribute::WATCH) != 0; };
    clear_watches();
    add_watch({0xFFFFE, 4});
    mark_watched_bytes();
    EXPECT_TRUE(watched(0xFFFFE) && watched(0xFFFFF) && watched(0x00000) && watched(0x00001));
    EXPECT_FALSE(watched(0x00002));
    clear_watches();
    add_watch({0x15960, 2});
    mark_watched_bytes();
    EXPECT_FALSE(watched(0xFFFFE) || watched(0xFFFFF) || watched(0x00000) || watched(0x00001));
    EXPECT_TRUE(watched(0x15960) && watched(0x15961));
    mark_watched_bytes();  // unchanged: the same bytes stay marked
    EXPECT_TRUE(watched(0x15960) && watched(0x15961));
    clear_watches();
    mark_watched_bytes();
    EXPECT_FALSE(watched(0x15960) || watched(0x15961));
}

}  // namespace
