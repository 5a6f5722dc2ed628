// The exit status of every way a session ends that piped input can drive: 0 when it ended
// as the user meant it to, 1 when there was nothing to run. Ctrl+C at the prompt is
// checked with the other interrupts; Escape and the close button by the hotkey scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/session_checks.h"

#include <sys/stat.h>

namespace {

struct EndingCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    int exit_status;
};

const EndingCase ending_cases[] = {
    {"no_argument", {}, "", 1},
    {"help_option_alone", {"-h"}, "", 0},
    {"help_option_with_guest", {"e2e_steps", "/help"}, "\nq\n", 0},
    {"missing_guest", {"absent"}, "\nq\n", 1},
    {"options_without_guest", {"-j", "-f", "2"}, "\nq\n", 1},
    {"quit_at_the_prompt", {"e2e_steps"}, "\nq\n", 0},
    {"guest_ret_under_go", {"e2e_steps"}, "\ng\n", 0},
    {"guest_ret_under_run", {"e2e_steps"}, "\nr\n0200\n", 0},
    {"trace_after_a_traced_ret", {"e2e_steps"}, "\nj\n010b\nt\nt\n", 0},
    {"end_of_input_before_the_first_prompt", {"e2e_steps"}, "", 0},
    {"end_of_input_at_the_prompt", {"e2e_steps"}, "\n", 0},
    {"end_of_input_inside_a_command", {"e2e_steps"}, "\nx\nAX\n", 0},
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class ExitStatusTest : public testing::TestWithParam<EndingCase> {};

TEST_P(ExitStatusTest, TellsTheCallerHowTheSessionEnded)
{
    const EndingCase& c = GetParam();
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");
    const ProcessRun session = run_zembo(folder, c.arguments, c.input);
    EXPECT_EQ(session.exit_status, c.exit_status) << session.output;
    // Every way out passes through the shutdown.
    EXPECT_EQ(file_lines(folder.path / "debug.txt").size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(Endings, ExitStatusTest, testing::ValuesIn(ending_cases),
                         [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Only regular files are guests: a FIFO (which would block the open), a directory and a
// link to a device are named for what they are, and nothing runs.
TEST(GuestFile, OnlyARegularFileIsLoaded)
{
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder.path / "fifo.com").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path / "folder.com");
    std::filesystem::create_symlink("/dev/zero", folder.path / "zero.com");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"fifo.com", "ERREUR : fifo.com est un tube, un peripherique ou une socket, pas un fichier\n"},
        {"folder.com", "ERREUR : folder.com est un repertoire, pas un fichier\n"},
        {"zero.com", "ERREUR : zero.com est un tube, un peripherique ou une socket, pas un fichier\n"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = run_zembo(folder, {c.name, "-x"}, "\ng\n");
        EXPECT_EQ(run.exit_status, 1) << c.name;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Nom du programme"), std::string::npos) << run.output;
    }
}

}  // namespace

namespace {

TEST(GuestFile, IgnoredArgumentsAreSaidOnStandardErrorAndTheRunGoesOn)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");
    const ProcessRun run = run_zembo(folder, {"other.com", "-zz", "e2e_steps"}, "\nq\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors,
              "Zembo : option inconnue ignoree : -zz\n"
              "Zembo : nom de programme ignore : other.com (seul le dernier, e2e_steps, est execute)\n");
    EXPECT_NE(run.output.find("- Nom du programme : \"e2e_steps.com\""), std::string::npos) << run.output;
}

}  // namespace
