// "proceed": which instructions are stepped over, and when the run after one is over.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/proceed.h"

namespace {

struct OverCase {
    std::vector<std::uint8_t> bytes;
    bool over;
};

TEST(Proceed, StepsOverCallsInterruptsLoopsAndRepeatedStrings)
{
    const OverCase cases[] = {
        {{0xE8, 0x10, 0x00}, true},              // CALL near
        {{0x9A, 0, 0, 0, 0}, true},              // CALL far
        {{0xFF, 0xD3}, true},                    // CALL BX
        {{0xFF, 0x1E, 0x00, 0x02}, true},        // CALL FAR [0200]
        {{0xFF, 0xE3}, false},                   // JMP BX
        {{0xFF, 0xC0}, false},                   // INC AX
        {{0xCD, 0x21}, true},                    // INT 21
        {{0xCC}, true},                          // INT3
        {{0xCE}, true},                          // INTO
        {{0xE2, 0xFE}, true},                    // LOOP
        {{0xE0, 0xFE}, true},                    // LOOPNE
        {{0xE1, 0xFE}, true},                    // LOOPE
        {{0xE3, 0xFE}, false},                   // JCXZ
        {{0xF3, 0xAB}, true},                    // REP STOSW
        {{0xF3, 0x6E}, true},                    // REP OUTSB
        {{0xF2, 0xAE}, true},                    // REPNE SCASB
        {{0xF3, 0x66, 0xA5}, true},              // REP MOVSD, the size prefix after REP
        {{0x26, 0xF3, 0xA4}, true},              // ES: REP MOVSB
        {{0xAB}, false},                         // STOSW alone
        {{0xF3, 0x90}, false},                   // PAUSE: REP before a non-string
        {{0x66, 0xE8, 0, 0, 0, 0}, true},        // CALL with a 32-bit offset
        {{0x74, 0x05}, false},                   // JZ
        {{0x40}, false},                         // INC AX
        {{0xC3}, false},                         // RET
        {{0x66, 0x67}, false},                   // prefixes and nothing after them
        {{0xFF}, false},                         // group 5 cut before its ModRM
    };
    for (const OverCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(steps_over(c.bytes.data(), c.bytes.size()), c.over);
    }
}

TEST(Proceed, TheGoalIsTheNextInstructionWithinTheSegment)
{
    const ProceedGoal goal = proceed_goal(0x1586, 0xFFFE, 0xFFF0, 3);
    EXPECT_EQ(goal.cs, 0x1586);
    EXPECT_EQ(goal.ip, 0x0001) << "the offset wraps like IP";
    EXPECT_EQ(goal.sp, 0xFFF0);
}

// A CALL at 1586:0100 (3 bytes) into a routine that calls itself once: the states the
// run passes through, as a CALL and RET would leave them.
TEST(Proceed, ARunEndsOnlyWhenTheCallHasReturned)
{
    const ProceedGoal goal = proceed_goal(0x1586, 0x0100, 0xFFFE, 3);
    struct State {
        std::uint16_t cs, ip, sp;
        bool reached;
    };
    const State states[] = {
        {0x1586, 0x0200, 0xFFFC, false},  // in the routine
        {0x1586, 0x0103, 0xFFFA, false},  // the nested call came back through 0103, deeper
        {0x2000, 0x0103, 0xFFFE, false},  // the same offset in another segment
        {0x1586, 0x0104, 0xFFFE, false},
        {0x1586, 0x0103, 0xFFFE, true},   // the RET of the outer call
        {0x1586, 0x0103, 0x0000, true},   // the routine dropped more than it pushed
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.ip);
        SCOPED_TRACE(s.sp);
        EXPECT_EQ(proceed_goal_reached(goal, s.cs, s.ip, s.sp), s.reached);
    }
}

}  // namespace
