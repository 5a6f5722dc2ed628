// The run engine's stops for the debugger: before an instruction on a breakpoint, after
// an instruction that changed a watched byte, each exact inside a decoded block; and the
// trail of the last instructions it ran.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/op_handlers.h"
#include "cpu/engine/run_stats.h"
#include "tests/cpu/instruction_table.h"

namespace {

// 0100 INC AX x4, 0104 CMP AX,AX, 0106 JZ 0100: one block, for ever.
const std::vector<std::uint8_t> increments = {0x40, 0x40, 0x40, 0x40, 0x39, 0xC0, 0x74, 0xF8};
// 0100 MOV AX,1234; 0103 MOV [0200],AX; 0107 INC AX; 0108 MOV [0200],AX;
// 010C CMP AX,AX; 010E JZ 0107.
const std::vector<std::uint8_t> word_stores = {0xB8, 0x34, 0x12, 0x89, 0x06, 0x00, 0x02, 0x40,
                                               0x89, 0x06, 0x00, 0x02, 0x39, 0xC0, 0x74, 0xF7};
constexpr std::uint32_t STORED = 0x15860 + 0x0200;  // 1586:0200

class EngineStopsTest : public testing::Test {
protected:
    void SetUp() override
    {
        reset_machine();
        clear_breakpoints();
        clear_watches();
        forget_decoded_code();
        clear_engine_stop();
        passing_breakpoint = NO_LINEAR;
        set_engine_stop_ip(NO_STOP_IP);
        mark_watched_bytes();
    }
    void TearDown() override
    {
        clear_breakpoints();
        clear_watches();
        mark_watched_bytes();
        forget_decoded_code();
        clear_engine_stop();
    }

    // Runs as the run loop does at the start of a run, by default with a budget far
    // beyond the stop. Returns the instructions run.
    static std::uint64_t run_from_here(std::int64_t budget = 10000)
    {
        mark_watched_bytes();
        clear_engine_stop();
        sync_engine_counts();
        const std::uint64_t before = instruction_count;
        run_engine(budget);
        sync_engine_counts();
        return instruction_count - before;
    }
};

TEST_F(EngineStopsTest, ABreakpointInsideABlockStopsBeforeItsInstruction)
{
    place_bytes(increments);
    toggle_breakpoint(0x15962);
    EXPECT_EQ(run_from_here(), 2u);
    EXPECT_EQ(engine_stop, EngineStop::breakpoint);
    EXPECT_EQ(cpu.IP, 0x0102);
    EXPECT_EQ(cpu.AX, 2);
}

// The trail, too, holds exactly what ran: two blocks, the second one cut by the stop.
TEST_F(EngineStopsTest, ARunStartingOnTheBreakpointExecutesItFirst)
{
    place_bytes(increments);
    toggle_breakpoint(0x15962);
    cpu.IP = 0x0102;
    passing_breakpoint = 0x15962;
    forget_last_executed();
    EXPECT_EQ(run_from_here(), 6u) << "INC INC CMP JZ INC INC";
    EXPECT_EQ(engine_stop, EngineStop::breakpoint);
    EXPECT_EQ(cpu.IP, 0x0102);
    EXPECT_EQ(cpu.AX, 4);
    EXPECT_EQ(passing_breakpoint, NO_LINEAR);
    std::vector<std::uint16_t> ips;
    for (const GuestIp& at : last_executed())
        ips.push_back(at.ip);
    EXPECT_EQ(ips, (std::vector<std::uint16_t>{0x0102, 0x0103, 0x0104, 0x0106, 0x0100, 0x0101}));
}

TEST_F(EngineStopsTest, ABreakpointIsHitThroughAnyCsIpThatNamesItsByte)
{
    place_bytes(increments);  // at 1586:0100, which is 1576:0200
    toggle_breakpoint(linear_address(0x1586, 0x0103));
    cpu.CS = 0x1576;
    cpu.IP = 0x0200;
    EXPECT_EQ(run_from_here(), 3u);
    EXPECT_EQ(engine_stop, EngineStop::breakpoint);
    EXPECT_EQ(cpu.IP, 0x0203);
}

TEST_F(EngineStopsTest, AChangedWatchedByteStopsRightAfterTheStoringInstruction)
{
    place_bytes(word_stores);
    add_watch({STORED, 2});
    EXPECT_EQ(run_from_here(), 2u);
    EXPECT_EQ(engine_stop, EngineStop::watch);
    EXPECT_EQ(cpu.IP, 0x0107) << "INC AX, in the same block, has not run";
    EXPECT_EQ(cpu.AX, 0x1234);
    ASSERT_EQ(watch_hits().size(), 2u);
    const WatchHit& low = watch_hits()[0];
    const WatchHit& high = watch_hits()[1];
    EXPECT_EQ(low.linear, STORED);
    EXPECT_EQ(low.old_value, 0x00);
    EXPECT_EQ(low.new_value, 0x34);
    EXPECT_EQ(high.linear, STORED + 1);
    EXPECT_EQ(high.new_value, 0x12);
    EXPECT_EQ(high.by.cs, 0x1586);
    EXPECT_EQ(high.by.ip, 0x0103);
}

// A watch stops on every write, whatever it stores: a write of the value already there
// is still a write to the byte.
TEST_F(EngineStopsTest, AStoreOfTheValueAlreadyThereStopsToo)
{
    place_bytes(word_stores);
    add_watch({STORED + 1, 1});  // the high byte: 12 every time
    run_from_here();
    ASSERT_EQ(engine_stop, EngineStop::watch);
    clear_engine_stop();
    // From here on the loop stores 1235, 1236, ... 1248: the high byte stays 12.
    EXPECT_LT(run_from_here(100), 100u);
    EXPECT_EQ(engine_stop, EngineStop::watch);
    ASSERT_EQ(watch_hits().size(), 1u);
    EXPECT_EQ(watch_hits()[0].old_value, 0x12);
    EXPECT_EQ(watch_hits()[0].new_value, 0x12);
}

// Within one instruction (a REP string instruction of the PC may store a
// byte more than once) each byte is reported once, from its first value to its last.
TEST_F(EngineStopsTest, StoresToOneByteInOneInstructionMakeOneHit)
{
    guest_memory[STORED] = 0x11;
    add_watch({STORED, 1});
    mark_watched_bytes();
    watched_byte_stored(STORED, 0x22);
    watched_byte_stored(STORED, 0x33);
    ASSERT_EQ(watch_hits().size(), 1u);
    EXPECT_EQ(watch_hits()[0].old_value, 0x11);
    EXPECT_EQ(watch_hits()[0].new_value, 0x33);
    EXPECT_EQ(engine_stop, EngineStop::watch);
    watched_byte_stored(STORED, 0x11);
    ASSERT_EQ(watch_hits().size(), 1u) << "the byte is back to its value, and was written";
    EXPECT_EQ(watch_hits()[0].new_value, 0x11);
    EXPECT_EQ(engine_stop, EngineStop::watch);
}

TEST_F(EngineStopsTest, TheBlockCutShortByAWatchRunsWholeAgainAfterwards)
{
    place_bytes(word_stores);
    add_watch({STORED, 1});
    run_from_here();
    ASSERT_EQ(cpu.IP, 0x0107);
    clear_watches();
    cpu.IP = 0x0100;
    cpu.AX = 0;
    // The budget ends the run at a block's end: 2 instructions, then the loop's 5 a time.
    EXPECT_EQ(run_from_here() % 5, 2u);
    EXPECT_EQ(engine_stop, EngineStop::none);
    EXPECT_EQ(cpu.IP, 0x0107);
    EXPECT_GT(cpu.AX, 0x1234);
}

// The watched byte is code of the running block: the store retires the block and stops
// the run, and the code that runs next is the new one.
TEST_F(EngineStopsTest, AWatchedByteOfTheRunningCodeStopsAndTheNewCodeRuns)
{
    // 0100 MOV AL,90; 0102 MOV [010A],AL; 0106 INC AX x4; 010A INC AX, which becomes NOP;
    // 010B CMP AX,AX; 010D JZ 0100.
    place_bytes({0xB0, 0x90, 0x88, 0x06, 0x0A, 0x01, 0x40, 0x40, 0x40, 0x40, 0x40, 0x39, 0xC0, 0x74, 0xF1});
    add_watch({0x15960 + 0x0A, 1});
    EXPECT_EQ(run_from_here(), 2u);
    EXPECT_EQ(engine_stop, EngineStop::watch);
    EXPECT_EQ(cpu.IP, 0x0106);
    ASSERT_EQ(watch_hits().size(), 1u);
    EXPECT_EQ(watch_hits()[0].old_value, 0x40);
    EXPECT_EQ(watch_hits()[0].new_value, 0x90);
    EXPECT_EQ(run_from_here(1), 7u) << "one block: INC x4, NOP, CMP, JZ";
    EXPECT_EQ(cpu.AX, 0x0094);
    EXPECT_EQ(cpu.IP, 0x0100);
}

TEST_F(EngineStopsTest, TheTrailKeepsOnlyTheLast32)
{
    place_bytes(increments);
    forget_last_executed();
    run_from_here();  // 10000 instructions: the budget ends on the JZ
    const std::vector<GuestIp> last = last_executed();
    ASSERT_EQ(last.size(), LAST_EXECUTED_LENGTH);
    EXPECT_EQ(last.back().ip, 0x0106);
    EXPECT_EQ(last.front().ip, 0x0100 + 0x0004) << "32 = 5 x 6 + 2: the CMP of a loop";
}

TEST_F(EngineStopsTest, ATracedInstructionReportsItsWatchAndJoinsTheTrail)
{
    place_bytes(word_stores);
    add_watch({STORED, 2});
    mark_watched_bytes();
    clear_engine_stop();
    forget_last_executed();
    run_one_instruction();
    run_one_instruction();
    EXPECT_EQ(engine_stop, EngineStop::watch);
    EXPECT_EQ(watch_hits().size(), 2u);
    EXPECT_EQ(cpu.IP, 0x0107);
    ASSERT_EQ(last_executed().size(), 2u);
    EXPECT_EQ(last_executed()[1].ip, 0x0103);
}

}  // namespace
