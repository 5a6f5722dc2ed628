// Runs stopped from outside: Ctrl+C during "g" and "r" returns to the console, Ctrl+C at
// the prompt ends the program; a run of a second or more prints the benchmark report.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "debugger/console.h"
#include "tests/support/session_checks.h"
#include "tests/cpu/engine_runs.h"

namespace {

void pause_for(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Passes the first prompt, types the command that starts a run, lets the guest run for
// run_ms, then presses Ctrl+C and waits for the console to come back.
void interrupt_run(ZemboProcess& process, const std::string& command, int run_ms)
{
    process.write("\n");
    ASSERT_TRUE(process.wait_for_output("Zembo :->"));
    process.write(command);
    pause_for(run_ms);
    process.interrupt();
    ASSERT_TRUE(process.wait_for_output("Zembo :->", 2)) << process.output();
}

TEST(RunControl, CtrlCStopsAFreeRunAndTheConsoleReadsAgain)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_loop");
    ZemboProcess process(folder, {"e2e_loop"});
    interrupt_run(process, "g\n", 200);
    process.write("o\n");
    ASSERT_TRUE(process.wait_for_output("Messages desactives\n"))
        << "the stop set the messages flag like F12, and the console reads lines again";
    process.write("q\n");
    const ProcessRun session = process.finish();
    EXPECT_EQ(session.exit_status, 0);
    const std::vector<std::string> lines = file_lines(folder.path / "debug.txt");
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_NE(lines[0x40], "64 (INC AX) = 0") << "the loop ran";
}

// A run of the guest stopped by Ctrl+C after run_ms, then "q" at the console.
ProcessRun interrupted_run_then_quit(const ScratchFolder& folder, const std::string& guest,
                                  const std::string& command, int run_ms,
                                  const std::vector<std::string>& options = {})
{
    copy_guest(folder, guest);
    std::vector<std::string> arguments{guest};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ZemboProcess process(folder, arguments);
    interrupt_run(process, command, run_ms);
    process.write("q\n");
    return process.finish();
}

TEST(RunControl, CtrlCGivesARunToAnUnreachedOffsetAWayOut)
{
    ScratchFolder folder;
    EXPECT_EQ(interrupted_run_then_quit(folder, "e2e_loop", "r\n0200\n", 200).exit_status, 0);
}

std::uint64_t instructions_counted(const ScratchFolder& folder)
{
    std::uint64_t executed = 0;
    for (const std::string& line : file_lines(folder.path / "debug.txt"))
        executed += std::stoull(line.substr(line.rfind(' ') + 1));
    return executed;
}

// -c 100: a hundred instructions per millisecond at most, on either machine, however
// fast the host is; the run sleeps rather than spins.
TEST(RunControl, CyclesPaceTheRunToRealTime)
{
    for (const std::vector<std::string>& machine : {std::vector<std::string>{}, std::vector<std::string>{"-x"}}) {
        ScratchFolder folder;
        std::vector<std::string> options = machine;
        options.insert(options.end(), {"-c", "100"});
        const auto started = std::chrono::steady_clock::now();
        const ProcessRun session = interrupted_run_then_quit(folder, "e2e_loop", "g\n", 600, options);
        const auto wall_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(session.exit_status, 0);
        const std::uint64_t executed = instructions_counted(folder);
        EXPECT_LE(executed, static_cast<std::uint64_t>(wall_ms) * 100 + 4096) << machine.size();
        EXPECT_GE(executed, 100u * 300) << "the run went on for more than half its time";
    }
}

// -b K: exactly K instructions, however the blocks fall, then the screenshot and the
// snapshot, and the end without a console.
TEST(RunControl, BatchRunsExactlyTheInstructionsAskedFor)
{
    for (const char* machine : {"", "-x"}) {
        for (const std::uint64_t k : {1u, 31u, 1001u, 250003u}) {
            ScratchFolder folder;
            copy_guest(folder, "e2e_long_block");
            std::vector<std::string> arguments{"e2e_long_block", "-b", std::to_string(k)};
            if (*machine != '\0')
                arguments.push_back(machine);
            const ProcessRun session = run_zembo(folder, arguments, "");
            EXPECT_EQ(session.exit_status, 0);
            EXPECT_EQ(session.output.find("Zembo :->"), std::string::npos);
            EXPECT_EQ(instructions_counted(folder), k) << machine;
            // The guest stays in text mode: with -x its picture is mode 3's 720 x 400.
            EXPECT_EQ(read_whole_file(folder.path / "e2e_long_block.bmp").size(), *machine != '\0' ? 289078u : 65078u);
            EXPECT_GE(read_whole_file(folder.path / "e2e_long_block.zmb").size(), 1048602u);
        }
    }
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
    const ProcessRun session = process.finish(false, 5000);
    EXPECT_EQ(session.exit_status, 0);
    EXPECT_EQ(file_lines(folder.path / "debug.txt").size(), 256u);
}

TEST(RunControl, RunOfOverASecondPrintsTheBenchmarkReport)
{
    ScratchFolder folder;
    const ProcessRun session = interrupted_run_then_quit(folder, "e2e_loop", "g\n", 1300);
    const std::regex report("Zembo Benchmark\n-----------------\n- i8086 core \n"
                            "      Instructions/s IPS = [1-9][0-9]*\n"
                            "- GFX core \n      Frames/s FPS = 0\n$");
    EXPECT_TRUE(std::regex_search(session.output, report)) << session.output;
}

// The text from the last listing's current line to the last prompt: the instruction the
// run stopped before, and the two register lines.
std::string last_console_state(const std::string& output)
{
    const std::size_t prompt = output.rfind("Zembo :->");
    const std::size_t current = output.rfind(">1586:", prompt);
    if (prompt == std::string::npos || current == std::string::npos)
        return {};
    const std::size_t registers = output.find("\nAX=", current);
    return output.substr(current, 10) + output.substr(registers + 1, prompt - registers - 1);
}

// Ctrl+C in the middle of a loop whose blocks are long: the console shows, and
// "debug.txt" counts, what that many single steps of the guest give.
TEST(RunControl, CtrlCStopsBetweenTwoInstructionsWithExactCounts)
{
    ScratchFolder folder;
    const ProcessRun session = interrupted_run_then_quit(folder, "e2e_long_block", "g\n", 50);
    ASSERT_EQ(session.exit_status, 0);
    const std::uint64_t instructions = counted_instructions(folder.path / "debug.txt");
    ASSERT_GT(instructions, 44u) << "the loop ran";

    stepped_state(guest_image("e2e_long_block"), instructions);
    char current[16];
    std::snprintf(current, sizeof current, ">1586:%04X", cpu.IP);
    testing::internal::CaptureStdout();
    print_registers();
    std::fflush(stdout);
    EXPECT_EQ(last_console_state(session.output), current + testing::internal::GetCapturedStdout());
    std::map<int, unsigned> counts;
    for (int k = 0; k < 256; ++k)
        if (opcode_counts[k] != 0)
            counts[k] = static_cast<unsigned>(opcode_counts[k]);
    expect_statistics(folder.path / "debug.txt", counts);
}

// The bundled demo never returns: headless, "g" then Ctrl+C brings the console back.
TEST(RunControl, DemoAnimatesUntilCtrlC)
{
    ScratchFolder folder;
    const ProcessRun session = interrupted_run_then_quit(folder, "demo", "g\n", 500);
    EXPECT_EQ(session.exit_status, 0);
    EXPECT_EQ(session.output.find("Instruction INCONNUE"), std::string::npos);
    const std::vector<std::string> lines = file_lines(folder.path / "debug.txt");
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[0xCD], "205 (INT @) = 1");
    EXPECT_EQ(lines[0xF3], "243 (REP/REPE) = 1");
    EXPECT_NE(lines[0xAB], "171 (STOSW) = 0") << "the picture was drawn";
}

}  // namespace
