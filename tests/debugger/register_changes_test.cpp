// The registers a trace line lists as changed.
#include <gtest/gtest.h>

#include "debugger/register_changes.h"

namespace {

TEST(RegisterChanges, NameWhatChangedByTheWidthThatChanged)
{
    TracedRegisters before{};
    TracedRegisters after = before;
    EXPECT_EQ(changed_registers(before, after), "");
    after.general[0] = 0x0013;         // AX, the upper half as it was
    after.general[6] = 0x00010102;     // ESI, the upper half changed
    after.segments[3] = 0xA000;        // DS
    after.flags[0] = 1;                // CF
    after.flags[3] = 1;                // ZF
    EXPECT_EQ(changed_registers(before, after), "AX=0013 ESI=00010102 DS=A000 CF=1 ZF=1");
}

}  // namespace
