// What the console shows of breakpoints and watches, and the watch stop message.
#include <gtest/gtest.h>

#include <string>

#include "debugger/debug_point_texts.h"
#include "cpu/engine/debug_points.h"

namespace {

// A row expects the offset in parentheses only when the distance from segment * 16 up to the
// address, counted modulo 1 MB, is at most FFFF.
struct ReachCase {
    std::uint32_t linear;
    std::uint16_t segment;
    const char* text;
};

// Segment FFFF starts at FFFF0, so 0FFEF is reached after the wrap at 10FFEF - FFFF0 = FFFF, while
// 0FFF0 would need 10000 and gets no offset.
const ReachCase reach_cases[] = {
    {0x15965, 0x1586, "15965 (1586:0105)"},
    {0x15860, 0x1586, "15860 (1586:0000)"},
    {0x2585F, 0x1586, "2585F (1586:FFFF)"},  // the last byte the segment reaches
    {0x25860, 0x1586, "25860"},
    {0x1585F, 0x1586, "1585F"},              // below the segment
    {0x00000, 0xFFFF, "00000 (FFFF:0010)"},  // past 1 MB the address wraps
    {0x0FFEF, 0xFFFF, "0FFEF (FFFF:FFFF)"},
    {0x0FFF0, 0xFFFF, "0FFF0"},
    {0xFFFFF, 0x0000, "FFFFF"},
};

TEST(DebugPointTexts, LinearAddressWithItsOffsetWhenTheSegmentReachesIt)
{
    for (const ReachCase& c : reach_cases)
        EXPECT_EQ(linear_with_offset(c.linear, c.segment), c.text) << std::hex << c.linear;
}

TEST(DebugPointTexts, BreakpointListInAddressOrder)
{
    // Breakpoints outlive a test, so the list is emptied before the first check and again at the
    // end.
    clear_breakpoints();
    EXPECT_EQ(breakpoint_list_text(0x1586), "Aucun point d'arret\n");
    // The higher address goes in first, so a list in insertion order would fail.
    toggle_breakpoint(0xA0000);
    toggle_breakpoint(0x15965);
    EXPECT_EQ(breakpoint_list_text(0x1586), "Points d'arret :\n  15965 (1586:0105)\n  A0000\n");
    // The segment passed in changes only which lines get an offset, not the order.
    EXPECT_EQ(breakpoint_list_text(0xA000), "Points d'arret :\n  15965\n  A0000 (A000:0000)\n");
    clear_breakpoints();
}

TEST(DebugPointTexts, WatchListWithFirstAndLastBytes)
{
    clear_watches();
    EXPECT_EQ(watch_list_text(0x1586), "Aucune surveillance\n");
    // Each watch is a start and a length: A0000 + 10000 - 1 gives AFFFF. Unlike breakpoints,
    // watches are listed in the order added.
    add_watch({0xA0000, 0x10000});
    add_watch({0x15960, 1});
    add_watch({0xFFFF8, 0x10});  // its last byte is past 1 MB, at 00007
    // Only the first byte gets an offset, even when the segment reaches the last one too.
    EXPECT_EQ(watch_list_text(0x1586),
              "Ecritures surveillees :\n"
              "  A0000 a AFFFF\n"
              "  15960 (1586:0100) a 15960\n"
              "  FFFF8 a 00007\n");
    clear_watches();
}

TEST(DebugPointTexts, WatchStopMessageNamesTheByteTheValuesAndTheWriter)
{
    EXPECT_EQ(watch_stop_message(0x12345, 0x00, 0x1F, 0x1586, 0x0105),
              "Ecriture surveillee en 12345 : 00 -> 1F par 1586:0105\n");
    EXPECT_EQ(watch_stop_message(0xA0000, 0xFF, 0x00, 0xFFFF, 0x0000),
              "Ecriture surveillee en A0000 : FF -> 00 par FFFF:0000\n");

    // A service that wrote on the guest's behalf is named instead of its stub.
    EXPECT_EQ(watch_hit_message({0x0046C, 0x78, 0x79, {0xF000, 0x0400}, 0x08}),
              "Ecriture surveillee en 0046C : 78 -> 79 par BIOS INT 08\n");
    EXPECT_EQ(watch_hit_message({0x00070, 0x70, 0x15, {0xF000, 0x0084}, 0x21}),
              "Ecriture surveillee en 00070 : 70 -> 15 par DOS INT 21\n");
    // With the interrupt number left out, the writer's own address is shown; equal old and new
    // values still give a message.
    EXPECT_EQ(watch_hit_message({0x15960, 0x00, 0x00, {0x1586, 0x0105}}),
              "Ecriture surveillee en 15960 : 00 -> 00 par 1586:0105\n");

    testing::internal::CaptureStdout();
    print_watch_stop(0x0000F, 0xAB, 0xCD, 0x0000, 0xFFFF);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Ecriture surveillee en 0000F : AB -> CD par 0000:FFFF\n");
}

}  // namespace
