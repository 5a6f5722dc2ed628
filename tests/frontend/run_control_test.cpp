// Runs stopped from outside: Ctrl+C during "g" and "r" returns to the console, Ctrl+C at
// the prompt ends the program; a run of a second or more prints the benchmark report.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "session_checks.h"

namespace {

void pause_for(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Starts e2e_loop, passes the first prompt and types the command that starts a run.
void start_looping_run(ZemboProcess& process, const std::string& command)
{
    process.write("\n");
    ASSERT_TRUE(process.wait_for_output("Zembo :->"));
    process.write(command);
    pause_for(200);
}

TEST(RunControl, CtrlCStopsAFreeRunAndTheConsoleReadsAgain)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_loop");
    ZemboProcess process(folder, {"e2e_loop"});
    start_looping_run(process, "g\n");
    process.interrupt();
    ASSERT_TRUE(process.wait_for_output("Zembo :->", 2)) << process.output();
    process.write("o\n");
    ASSERT_TRUE(process.wait_for_output("Messages desactives\n"))
        << "the stop set the messages flag like F12, and the console reads lines again";
    process.write("q\n");
    const Session session = process.finish();
    EXPECT_EQ(session.exit_status, 0);
    const std::vector<std::string> lines = file_lines(folder.path / "debug.txt");
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_NE(lines[0x40], "64 (INC AX) = 0") << "the loop ran";
}

TEST(RunControl, CtrlCGivesARunToAnUnreachedOffsetAWayOut)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_loop");
    ZemboProcess process(folder, {"e2e_loop"});
    start_looping_run(process, "r\n0200\n");
    process.interrupt();
    ASSERT_TRUE(process.wait_for_output("Zembo :->", 2)) << process.output();
    process.write("q\n");
    EXPECT_EQ(process.finish().exit_status, 0);
}

TEST(RunControl, CtrlCAtThePromptEndsTheProgram)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_loop");
    ZemboProcess process(folder, {"e2e_loop"});
    process.write("\n");
    ASSERT_TRUE(process.wait_for_output("Zembo :->"));
    process.interrupt();
    // The input stays open: only the interrupt can end the program.
    const Session session = process.finish(false, 5000);
    EXPECT_EQ(session.exit_status, 0);
    EXPECT_EQ(file_lines(folder.path / "debug.txt").size(), 256u);
}

TEST(RunControl, RunOfOverASecondPrintsTheBenchmarkReport)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_loop");
    ZemboProcess process(folder, {"e2e_loop"});
    start_looping_run(process, "g\n");
    pause_for(1100);
    process.interrupt();
    ASSERT_TRUE(process.wait_for_output("Zembo :->", 2));
    process.write("q\n");
    const Session session = process.finish();
    const std::regex report("Zembo Benchmark\n-----------------\n- i8086 core \n"
                            "      Instructions/s IPS = [1-9][0-9]*\n"
                            "- GFX core \n      Frames/s FPS = 0\n$");
    EXPECT_TRUE(std::regex_search(session.output, report)) << session.output.substr(session.output.size() - 300);
}

}  // namespace
