// F5 then F6 at any moment of a -x run, then running on, leaves the machine that running
// on without them leaves: the snapshot holds the whole PC. The run here counts its
// instructions in the test's process (as "c" does) under -c 20, saving and loading a
// snapshot halfway; a batch run of the same count in a process of its own is the
// reference, byte for byte, across the BIOS timer's interrupts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/pc_run_step.h"
#include "app/run_loop.h"
#include "app/session.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/snapshot.h"
#include "cpu/x86/start.h"
#include "devices/guest_clock.h"
#include "tests/support/fixture_files.h"
#include "tests/support/zembo_process.h"

namespace {

constexpr const char* GUEST = "pc_tick_copy";
constexpr std::uint32_t PER_MS = 20;
constexpr std::uint32_t TOTAL = 5000;  // four BIOS ticks (1098 instructions each)

std::vector<std::uint8_t> batch_snapshot(const ScratchFolder& folder)
{
    const ProcessRun run = run_zembo(
        folder, {std::string(GUEST) + ".com", "-x", "-c", std::to_string(PER_MS), "-b", std::to_string(TOTAL)}, "");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    return read_whole_file(folder.path / (std::string(GUEST) + ".zmb"));
}

RunRequest count(std::uint32_t n)
{
    RunRequest request{RunKind::count};
    request.count = n;
    return request;
}

class SnapshotRoundTrip : public testing::TestWithParam<std::uint32_t> {};

TEST_P(SnapshotRoundTrip, F5ThenF6ThenRunningOnIsRunningOnWithoutThem)
{
    const std::uint32_t halfway = GetParam();
    ScratchFolder folder;
    copy_guest(folder, GUEST);
    const std::vector<std::uint8_t> expected = batch_snapshot(folder);
    ASSERT_GT(expected.size(), SNAPSHOT_FILE_SIZE);

    // The guest started here as start-up starts it with -x -c 20, from guest time 0.
    machine_kind = MachineKind::pc;
    ASSERT_TRUE(guest_clock().use_instruction_count(PER_MS));
    guest_instructions = 0;
    instruction_count = 0;
    guest_clock().set_instructions(0);
    const std::vector<std::uint8_t> program = read_whole_file(folder.path / (std::string(GUEST) + ".com"));
    std::fill(std::begin(guest_memory), std::end(guest_memory), std::uint8_t{0});
    std::copy(program.begin(), program.end(), guest_memory + linear_address(PC_PSP_SEGMENT, 0x0100));
    prepare_pc_machine(std::string(GUEST) + ".com", true);  // as start-up gives it the guest's name and a Sound Blaster
    reset_pc_registers();
    Session session;
    session.cycles_per_ms = PER_MS;

    const std::string path = folder.file("round_trip.zmb");
    EXPECT_EQ(run_guest(session, count(halfway)), RunResult::count_done);
    save_snapshot(path);
    EXPECT_EQ(load_snapshot(path), SnapshotLoad::loaded);
    EXPECT_EQ(run_guest(session, count(TOTAL - halfway)), RunResult::count_done);
    save_snapshot(path);
    const std::vector<std::uint8_t> got = read_whole_file(path);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the machine differs from the batch's";
    const std::uint32_t ticks = got[0x46C] | got[0x46D] << 8;
    EXPECT_GE(ticks, 4u) << "the BIOS tick count: the timer's interrupts came";
    machine_kind = MachineKind::subset;
}

// Between two timer interrupts, on the instruction an interrupt is due at (the first
// BIOS tick is due at instruction 1099), and inside the timer's handler.
INSTANTIATE_TEST_SUITE_P(Moments, SnapshotRoundTrip, testing::Values(1500u, 1099u, 1101u));

}  // namespace
