// Going back without -c: guest time follows the host's clock, and the readings it
// followed (with the keys given to the guest) are recorded with their counts. Going back
// to an instruction gives, byte for byte, the machine the forward run had there, and
// going forward again makes the same future.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/recorded_inputs.h"
#include "app/run_loop.h"
#include "cpu/engine/snapshot.h"
#include "tests/support/pc_history_start.h"
#include "tests/support/zembo_process.h"

namespace {

struct HostTimeGuest {
    const char* name;
    std::uint32_t stretch;  // instructions run between two pauses of the host
    int key_at;             // the stretch after which a key is given
};

// A guest synchronised to the VGA's retrace, and one that halts between the 1 ms ticks
// of its timer (each of its sleeps ends at a reading of the host's clock). The key given
// is a release: IRQ1 and port 60h see it, the BIOS's buffer does not (pc_frames would
// end on a key).
const HostTimeGuest guests[] = {{"pc_frames", 20000, 5}, {"pc_halt", 40, 5}};
constexpr std::uint8_t A_RELEASED = 0x9E;
constexpr int STRETCHES = 30;

class HostTimeHistory : public ::testing::Test {
protected:
    ScratchFolder folder;
    Session session;
    std::string path = folder.file("state.zmb");

    void start(const char* guest)
    {
        copy_guest(folder, guest);
        guest_clock().use_host_time();
        session = start_pc_with_history(folder, guest, 100000, std::size_t{64} << 20);
    }

    void TearDown() override { end_pc_history(); }

    RunResult run(RunKind kind, std::uint64_t n)
    {
        RunRequest request{kind};
        if (kind == RunKind::back)
            request.back_to = n;
        else
            request.count = static_cast<std::uint32_t>(n);
        return run_guest(session, request);
    }

    std::vector<std::uint8_t> state()
    {
        save_snapshot(path);
        return read_whole_file(path);
    }
};

TEST_F(HostTimeHistory, GoingBackGivesTheMachineOfTheForwardRun)
{
    for (const HostTimeGuest& guest : guests) {
        SCOPED_TRACE(guest.name);
        start(guest.name);
        // Forward, with the host's time passing between the runs as at the console.
        std::map<std::uint64_t, std::vector<std::uint8_t>> seen;
        for (int k = 0; k < STRETCHES; ++k) {
            ASSERT_EQ(run(RunKind::count, guest.stretch - 1), RunResult::count_done);
            seen[instruction_count] = state();
            ASSERT_EQ(run(RunKind::count, 1), RunResult::count_done);
            seen[instruction_count] = state();
            if (k == guest.key_at)
                give_key_byte(A_RELEASED);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::uint64_t present = instruction_count;
        const std::vector<std::uint8_t> final_state = state();
        EXPECT_GT(recorded_inputs(), std::size_t{STRETCHES}) << "the host's clock was followed";
        // Back 100 instructions and more, one instruction ("tb"), and into the far past.
        const std::uint64_t targets[] = {present - guest.stretch, present - 1, guest.stretch * 3 - 1,
                                         guest.stretch * 17, guest.stretch - 1};
        for (const std::uint64_t target : targets) {
            SCOPED_TRACE(target);
            ASSERT_EQ(run(RunKind::back, target), RunResult::went_back);
            ASSERT_EQ(instruction_count, target);
            EXPECT_TRUE(state() == seen.at(target)) << "the machine differs from the forward run's";
        }
        // Forward again, past the pauses of the host: the same future.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(run(RunKind::count, present - instruction_count), RunResult::count_done);
        EXPECT_TRUE(state() == final_state) << "going forward again changed the future";
        TearDown();
    }
}

// A key given after going back is a new future: the old one (its inputs and its
// checkpoints) is dropped, and going back into the new one gives its machine.
TEST_F(HostTimeHistory, AKeyAfterGoingBackMakesANewFuture)
{
    start("pc_frames");
    for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(run(RunKind::count, 20000), RunResult::count_done);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(run(RunKind::back, 100000), RunResult::went_back);
    give_key_byte(A_RELEASED);
    ASSERT_EQ(run(RunKind::count, 50000), RunResult::count_done);
    const std::vector<std::uint8_t> at_150000 = state();
    ASSERT_EQ(run(RunKind::count, 50000), RunResult::count_done);
    ASSERT_EQ(run(RunKind::back, 150000), RunResult::went_back);
    EXPECT_TRUE(state() == at_150000);
}

}  // namespace
