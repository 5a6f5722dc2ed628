// INT 08h as a whole guest sees it: the BIOS keeps DS, AX and DX across the user timer
// hook, which may change them without saving them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixture_files.h"
#include "tests/support/zembo_process.h"

namespace {

constexpr std::uint32_t RESULT = 0x1900 + 0x102;  // PSP:0102 of the PSP at 0190

TEST(TimerInterrupt, KeepsTheRegistersTheUserHookChanges)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_timer_hook");
    const ProcessRun session = run_zembo(folder, {"pc_timer_hook.com", "-x", "-b", "300000", "-c", "1000"}, "");
    EXPECT_EQ(session.exit_status, 0) << session.output;
    const std::vector<std::uint8_t> snapshot = read_whole_file(folder.path / "pc_timer_hook.zmb");
    ASSERT_GT(snapshot.size(), RESULT + 1);
    EXPECT_EQ(snapshot[RESULT] | snapshot[RESULT + 1] << 8, 0x600D) << "0BADh: AX, DX or DS changed under the loop";
}

}  // namespace
