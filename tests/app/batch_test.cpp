// -b K as a batch runs: K executed instructions (a halted CPU's sleep is guest time, not
// K), never a wait on the host's clock, one summary line, and exit status 2 with the
// reason on standard error where the run stopped or the guest would wait for ever.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/session_checks.h"

namespace {

struct BatchCase {
    const char* name;
    std::uint8_t wait_mode;  // pc_stuck's selector
    std::vector<std::string> options;
    int exit_status;
    const char* summary_end;  // how the summary line ends
    const char* report_line = nullptr;  // a line the end report must also have
};

const BatchCase batch_cases[] = {
    {"cli_hlt", 0, {"-x", "-b", "2000000"}, 2, "arret : CPU arrete, interruptions masquees"},
    {"key_wait", 1, {"-x", "-b", "2000000"}, 2, "arret : attente d'une touche"},
    {"no_interrupt_to_come", 2, {"-x", "-b", "2000000"}, 2, "arret : CPU arrete, aucune interruption a venir"},
    // Two million instructions of a HLT loop: each tick runs a few, so this is hours of
    // guest time, which a batch goes through without waiting; its NAME.wav stops at ten
    // minutes.
    {"hlt_loop_without_cycles", 3, {"-x", "-b", "2000000"}, 0, "nombre d'instructions atteint",
     "Son enregistre : les 600 premieres secondes seulement\n"},
    {"hlt_loop_under_cycles", 3, {"-x", "-b", "30000", "-c", "20"}, 0, "nombre d'instructions atteint"},
    // A timed wait is no key wait: it ends by itself and the guest returns.
    {"bios_timed_wait", 4, {"-x", "-b", "2000000"}, 0, "50 ms de temps invite, fin du programme"},
};

void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

std::string last_line(const std::string& text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n')
        trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

class BatchTest : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchTest, EndsWithASummaryAndTheStatusOfHowItEnded)
{
    const BatchCase& c = GetParam();
    ScratchFolder folder;
    copy_guest(folder, "pc_stuck");
    {
        std::fstream file(folder.path / "pc_stuck.com", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(2);
        file.put(static_cast<char>(c.wait_mode));
    }
    std::vector<std::string> arguments{"pc_stuck.com"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessRun run = run_zembo(folder, arguments, "");
    EXPECT_EQ(run.exit_status, c.exit_status) << run.output << run.errors;
    const std::string summary = last_line(run.output);
    EXPECT_EQ(summary.rfind("Lot : ", 0), 0u) << summary;
    EXPECT_EQ(summary.substr(summary.size() - std::string(c.summary_end).size()), c.summary_end) << summary;
    if (c.report_line != nullptr)
        EXPECT_NE(run.output.find(c.report_line), std::string::npos) << run.output;
    if (c.exit_status == 2)
        EXPECT_NE(run.errors.find(c.summary_end), std::string::npos) << run.errors;
    else
        EXPECT_EQ(run.errors, "");
    // The batch's files are written however it ended.
    EXPECT_TRUE(std::filesystem::exists(folder.path / "pc_stuck.bmp"));
    EXPECT_TRUE(std::filesystem::exists(folder.path / "pc_stuck.zmb"));
}

INSTANTIATE_TEST_SUITE_P(Endings, BatchTest, testing::ValuesIn(batch_cases),
                         [](const testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// An unknown instruction (HLT, without -x) stops a batch: status 2, the message as the
// reason; the summary counts the MOV and the unknown opcode, as "debug.txt" counts them.
TEST(Batch, AnUnknownInstructionStopsItWithStatusTwo)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_unknown");
    const ProcessRun run = run_zembo(folder, {"e2e_unknown", "-b", "1000"}, "");
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(last_line(run.output), "Lot : 2 instructions executees, 0 ms de temps invite, arret : Instruction INCONNUE");
    EXPECT_EQ(run.errors, "Zembo : lot arret : Instruction INCONNUE\n");
}

// pc_halt waits for each 1 ms tick with HLT: 15 instructions to the first HLT, then 8 a
// tick (the handler's 6, the JMP and the HLT). K counts those alone, and guest time
// moves on by the ticks slept through.
TEST(Batch, AHaltedCpusSleepIsGuestTimeButNotInstructions)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_halt");
    const ProcessRun run = run_zembo(folder, {"pc_halt.com", "-x", "-b", "815", "-c", "1000"}, "");
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(last_line(run.output), "Lot : 815 instructions executees, 100 ms de temps invite, nombre d'instructions atteint");
    const std::vector<std::string> lines = file_lines(folder.path / "debug.txt");
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[0xF4], "244 (HLT) = 101");         // the first, then one after each of 100 ticks
    EXPECT_EQ(lines[0xCF], "207 (IRET/IRETD) = 101");  // the 100 ticks' and INT 21h's stub
}

}  // namespace

namespace {

// The PC always has its Sound Blaster, and DOS says where in the environment.
TEST(Batch, ThePcsEnvironmentNamesItsSoundBlaster)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_halt");
    const ProcessRun run = run_zembo(folder, {"pc_halt.com", "-x", "-b", "20", "-c", "1000"}, "");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const std::vector<std::uint8_t> snapshot = read_whole_file(folder.path / "pc_halt.zmb");
    const std::string memory(snapshot.begin(), snapshot.end());
    EXPECT_NE(memory.find(std::string("BLASTER=A220 I7 D1 T3\0", 22)), std::string::npos);
}

}  // namespace
