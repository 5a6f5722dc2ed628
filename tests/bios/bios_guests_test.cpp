// The BIOS as whole guests see it in batch runs: INT 08h keeps DS, AX and DX across the
// user timer hook, which may change them without saving them; INT 15h's wait takes guest
// time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixture_files.h"
#include "tests/support/zembo_process.h"

namespace {

constexpr std::uint32_t RESULT = 0x1900 + 0x102;  // PSP:0102 of the PSP at 0190

// The word a guest leaves at PSP:0102 after a batch run of k instructions at 1000 a
// guest millisecond, from the snapshot the run writes.
int result_after(const std::string& guest, const std::string& k)
{
    ScratchFolder folder;
    copy_guest(folder, guest);
    const ProcessRun session = run_zembo(folder, {guest + ".com", "-x", "-b", k, "-c", "1000"}, "");
    EXPECT_EQ(session.exit_status, 0) << session.output;
    const std::vector<std::uint8_t> snapshot = read_whole_file(folder.path / (guest + ".zmb"));
    if (snapshot.size() <= RESULT + 1)
        return -1;
    return snapshot[RESULT] | snapshot[RESULT + 1] << 8;
}

TEST(BiosGuests, TimerInterruptKeepsTheRegistersTheUserHookChanges)
{
    EXPECT_EQ(result_after("pc_timer_hook", "300000"), 0x600D) << "0BADh: AX, DX or DS changed under the loop";
}

TEST(BiosGuests, WaitsThroughInt15TakeTheirGuestTime)
{
    EXPECT_EQ(result_after("pc_wait", "1000000"), 3);
}

}  // namespace
