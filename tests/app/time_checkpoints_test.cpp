// Going back from a checkpoint: after a long run that has kept (and thinned) many of
// them, going back to any instruction gives the machine that a batch run of that count
// has, byte for byte, and runs again only the instructions after the nearest checkpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/pc_run_step.h"
#include "app/run_loop.h"
#include "app/session.h"
#include "app/time_checkpoints.h"
#include "app/time_travel_run.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/snapshot.h"
#include "cpu/engine/write_log.h"
#include "cpu/x86/start.h"
#include "debugger/time_travel.h"
#include "devices/guest_clock.h"
#include "tests/support/fixture_files.h"
#include "tests/support/pc_history_start.h"
#include "tests/support/zembo_process.h"

namespace {

constexpr const char* GUEST = "pc_tick_copy";
constexpr std::uint32_t PER_MS = 20;  // a BIOS tick every 1098 instructions
constexpr std::uint64_t SPACING = 1000;
constexpr std::uint32_t FORWARD = 30000;
constexpr std::size_t HISTORY_LIMIT = 1480000;

std::vector<std::uint8_t> batch_snapshot(const ScratchFolder& folder, std::uint64_t count)
{
    const ProcessRun run = run_zembo(
        folder, {std::string(GUEST) + ".com", "-x", "-c", std::to_string(PER_MS), "-b", std::to_string(count)}, "");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    return read_whole_file(folder.path / (std::string(GUEST) + ".zmb"));
}

struct Back {
    std::uint64_t target;
    bool from_checkpoint;
};

// Between two checkpoints, before the first, and after the newest (going back to the
// start first leaves the later checkpoints, which the same future makes again, usable).
const Back backs[] = {{23457, true}, {500, false}, {29990, true}, {1099, true}};

TEST(TimeCheckpoints, GoingBackFromACheckpointGivesTheMachineOfABatchRun)
{
    ScratchFolder folder;
    copy_guest(folder, GUEST);
    // The guest started as start-up starts it with -x -c 20, from guest time 0.
    ASSERT_TRUE(guest_clock().use_instruction_count(PER_MS));
    // Room for the first checkpoint (all of memory) and about eight more, which share its
    // unchanged pages: the run thins them several times.
    Session session = start_pc_with_history(folder, GUEST, SPACING, HISTORY_LIMIT);
    session.cycles_per_ms = PER_MS;

    Session unpaced = session;
    unpaced.cycles_per_ms = 0;
    RunRequest forward{RunKind::count};
    forward.count = FORWARD;
    ASSERT_EQ(run_guest(unpaced, forward), RunResult::count_done);
    EXPECT_GT(checkpoints_kept(), 3u);
    EXPECT_LE(checkpoint_bytes(), HISTORY_LIMIT);
    EXPECT_GT(checkpoint_spacing(), SPACING) << "the checkpoints were thinned";

    const std::string path = folder.file("back.zmb");
    for (const Back& back : backs) {
        SCOPED_TRACE(back.target);
        RunRequest request{RunKind::back};
        request.back_to = back.target;
        EXPECT_EQ(run_guest(session, request), RunResult::went_back);
        EXPECT_EQ(instruction_count, back.target);
        if (back.from_checkpoint)
            EXPECT_LT(replayed_instructions, checkpoint_spacing());
        else
            EXPECT_EQ(replayed_instructions, back.target);
        save_snapshot(path);
        const std::vector<std::uint8_t> got = read_whole_file(path);
        const std::vector<std::uint8_t> expected = batch_snapshot(folder, back.target);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the machine differs from the batch's";
    }
    end_pc_history();
}

// "qui" on a byte asked late finds its past writes from the checkpoints back, only as
// far as its list needs: the same list as following the byte from the start gives.
TEST(TimeCheckpoints, ALateQuestionFindsTheWritesOfTheHistoryFromTheCheckpoints)
{
    // A guest whose timer handler counts each 1 ms tick in a word at PSP:0102.
    constexpr const char* TICKING = "pc_ticks";
    constexpr std::uint32_t TICKING_PER_MS = 1000;
    ScratchFolder folder;
    copy_guest(folder, TICKING);
    const auto forward_run = [&](const Session& session) {
        Session unpaced = session;
        unpaced.cycles_per_ms = 0;
        RunRequest forward{RunKind::count};
        forward.count = FORWARD;
        ASSERT_EQ(run_guest(unpaced, forward), RunResult::count_done);
    };
    const auto start = [&] {
        forget_followed_bytes();
        EXPECT_TRUE(guest_clock().use_instruction_count(TICKING_PER_MS));
        Session session = start_pc_with_history(folder, TICKING, SPACING, std::size_t{64} << 20);
        session.cycles_per_ms = TICKING_PER_MS;
        return session;
    };
    const auto text = [](const std::vector<LoggedWrite>& writes) {
        std::string all;
        for (const LoggedWrite& w : writes)
            all += std::to_string(w.instruction) + " " + std::to_string(w.frame) + " " + std::to_string(w.by.cs) +
                   ":" + std::to_string(w.by.ip) + " " + std::to_string(w.old_value) + ">" +
                   std::to_string(w.new_value) + "\n";
        return all;
    };
    // The tick count's low byte, written at each tick; the guest's first byte, never.
    constexpr std::uint32_t TICKS = 0x1A02;
    const std::uint32_t bytes[] = {TICKS, 0x1A00};
    for (const std::uint32_t linear : bytes) {
        SCOPED_TRACE(linear);
        Session session = start();
        follow_byte(linear);
        forward_run(session);
        const std::string from_the_start = text(writes_of(linear));
        end_pc_history();

        session = start();
        forward_run(session);
        follow_byte(linear);
        RunRequest question{RunKind::back};
        question.back_to = instruction_count;
        question.note_writes_of = {linear};
        EXPECT_EQ(run_guest(session, question), RunResult::went_back);
        EXPECT_EQ(instruction_count, FORWARD);
        EXPECT_FALSE(replay_diverged);
        EXPECT_EQ(text(writes_of(linear)), from_the_start);
        if (linear == TICKS) {
            EXPECT_EQ(writes_of(linear).size(), LOGGED_WRITES_PER_BYTE);
            EXPECT_LT(replayed_instructions, FORWARD) << "the start was not needed";
        }
        end_pc_history();
    }
    forget_followed_bytes();
}

// A key given after going back is a new future: the checkpoints of the old one, which
// had no key, are not used again (here no input of the old future came after the key).
TEST(TimeCheckpoints, AKeyAfterGoingBackLeavesTheOldFuturesCheckpoints)
{
    ScratchFolder folder;
    copy_guest(folder, GUEST);
    ASSERT_TRUE(guest_clock().use_instruction_count(PER_MS));
    // Guest time from the count at 20 a millisecond, unpaced: forward runs of 10,000 take
    // no half second each.
    Session session = start_pc_with_history(folder, GUEST, SPACING, std::size_t{64} << 20);
    const auto run = [&](RunKind kind, std::uint64_t n) {
        RunRequest request{kind};
        request.back_to = n;
        request.count = static_cast<std::uint32_t>(n);
        return run_guest(session, request);
    };
    ASSERT_EQ(run(RunKind::count, FORWARD), RunResult::count_done);
    ASSERT_EQ(run(RunKind::back, 10000), RunResult::went_back);
    const std::size_t before_the_key = checkpoints_kept();
    give_key_byte(0x1E);  // A pressed
    EXPECT_LT(checkpoints_kept(), before_the_key / 2) << "the old future's checkpoints are dropped";
    ASSERT_EQ(run(RunKind::count, 10000), RunResult::count_done);
    const std::string path = folder.file("new.zmb");
    save_snapshot(path);
    const std::vector<std::uint8_t> new_future = read_whole_file(path);
    ASSERT_EQ(run(RunKind::count, 5000), RunResult::count_done);
    ASSERT_EQ(run(RunKind::back, 20000), RunResult::went_back);
    save_snapshot(path);
    EXPECT_TRUE(read_whole_file(path) == new_future);
    end_pc_history();
}

}  // namespace
