// The runaway detector's map of the guest's code: its .COM's bytes, the INT 20h at
// PSP:0000 and the ROM, each edge exactly.
#include <gtest/gtest.h>

#include "cpu/engine/runaway.h"

namespace {

struct Place {
    std::uint32_t linear;
    bool outside;
};

// An 18-byte guest at 0190:0100 (linear 1A00), its PSP at 1900.
const Place places[] = {
    {0x018FF, true},  {0x01900, false}, {0x01901, false}, {0x01902, true}, {0x019FF, true},
    {0x01A00, false}, {0x01A11, false}, {0x01A12, true},  {0xEFFFF, true}, {0xF0000, false},
    {0xFFFFF, false},
};

TEST(Runaway, TheGuestsCodeIsItsBytesTheEndCallAndTheRom)
{
    watch_for_runaway(0x1A00, 0x12, 0x1900);
    for (const Place& place : places) {
        SCOPED_TRACE(place.linear);
        EXPECT_EQ(outside_guest_code(place.linear), place.outside);
        // No PC, so no IRQ in service: outside is a runaway.
        EXPECT_EQ(runaway_at(place.linear), place.outside);
    }
    runaway_detector_on = false;
    EXPECT_FALSE(runaway_at(0x01A12));
}

}  // namespace
