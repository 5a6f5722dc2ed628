// Breakpoints and write watches under "g" and "r": the run comes back to the console
// before the instruction on a breakpoint, and after the instruction that wrote a watched
// byte, with a line for each byte written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/session_checks.h"

namespace {

struct DebugPointRun {
    const char* name;
    const char* guest;
    const char* input;  // after the Enter of "Press a key to continue..."; "q" follows
    std::vector<std::string> shown_after_the_run;
};

const DebugPointRun debug_point_runs[] = {
    {"breakpoint under g", "e2e_steps", "b\n0108\ng\n", {">1586:0108 01D8", "AX=1234 BX=5678"}},
    {"breakpoint under r", "e2e_steps", "b\n0108\nr\n0200\n", {">1586:0108 01D8", "AX=1234 BX=5678"}},
    // PUSH AX at 0134 writes the word at SS:FFFC, linear 2585C.
    {"watch under g", "e2e_long_block", "w\nFFFC 2\ng\n",
     {"Ecriture surveillee en 2585C : 00 -> ", "Ecriture surveillee en 2585D : 00 -> ", " par 1586:0134\n",
      ">1586:0135 51"}},
};

TEST(DebugPointRuns, StopTheRunAtTheConsole)
{
    for (const DebugPointRun& run : debug_point_runs) {
        SCOPED_TRACE(run.name);
        ScratchFolder folder;
        copy_guest(folder, run.guest);
        const ProcessRun session = run_zembo(folder, {run.guest}, std::string("\n") + run.input + "q\n");
        EXPECT_EQ(session.exit_status, 0);
        for (const std::string& text : run.shown_after_the_run)
            EXPECT_NE(session.output.find(text), std::string::npos) << text << "\n" << session.output;
    }
}

}  // namespace
