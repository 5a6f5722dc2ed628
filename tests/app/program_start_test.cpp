// The program from its start to the first prompt, and its early ways out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/session_checks.h"

namespace {

TEST(ProgramStart, NoArgumentShowsTheUsageWithTheProgramPathLowerCased)
{
    ScratchFolder folder;
    const ProcessRun session = run_zembo(folder, {}, "");
    EXPECT_EQ(session.output, golden_text("usage.txt"));
    EXPECT_EQ(session.exit_status, 1) << "nothing to run is a failure";
    // An empty map means that no opcode is expected to have been counted; the statistics file is
    // checked even when no guest ran.
    expect_statistics(folder.path / "debug.txt", {});
}

TEST(ProgramStart, HelpOptionWithAFileShowsTheUsageOnly)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");
    // Both prefixes, the short and long forms and mixed case must all be accepted. Unlike a start
    // without arguments, asking for help exits with 0.
    for (const char* option : {"-h", "/HELP", "-Help"}) {
        const ProcessRun session = run_zembo(folder, {option, "e2e_steps"}, "\nq\n");
        EXPECT_EQ(session.output, golden_text("usage.txt")) << option;
        EXPECT_EQ(session.exit_status, 0);
    }
}

// The message is what follows the program's banner, which the test puts in front of it.
struct EarlyExitCase {
    std::vector<std::string> arguments;
    std::string message;
};

const EarlyExitCase missing_file_cases[] = {
    {{"nothing"}, "ERREUR : Le fichier nothing.com n'existe pas...\n"},
    {{"-?"}, "ERREUR : Le fichier .com n'existe pas...\n"},
    {{"/?", "-j"}, "ERREUR : Le fichier .com n'existe pas...\n"},
    {{"/F", "3", "demo.bin"}, "ERREUR : Le fichier demo.bin n'existe pas...\n"},
    {{"E2E_STEPS.COM"}, "ERREUR : Le fichier E2E_STEPS.COM n'existe pas...\n"},
    {{"demo.old/intro"}, "ERREUR : Le fichier demo.old/intro.com n'existe pas...\n"},
};

TEST(ProgramStart, MissingFileEndsThroughTheShutdown)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");  // present, but not under the names tried
    for (const EarlyExitCase& c : missing_file_cases) {
        // The cases share one folder, so the file of the previous case has to go, or it could pass
        // for the one this run should write.
        std::filesystem::remove(folder.path / "debug.txt");
        const ProcessRun session = run_zembo(folder, c.arguments, "\nq\n");
        EXPECT_EQ(session.output, "\nZembo 0.07b \n----------- \n" + c.message);
        EXPECT_EQ(session.exit_status, 1) << c.message;
        expect_statistics(folder.path / "debug.txt", {});
    }
}

TEST(ProgramStart, FileTooLargeForTheMemoryIsRefused)
{
    ScratchFolder folder;
    // One byte over the limit. The guest loads at 1586:0100, linear 15960h or 88416, and 1048576 -
    // 88416 leaves 960160 bytes up to the end of the first megabyte.
    write_whole_file(folder.path / "big.com", std::vector<std::uint8_t>(960161, 0x90));
    const ProcessRun session = run_zembo(folder, {"big"}, "\nq\n");
    EXPECT_EQ(session.output, "\nZembo 0.07b \n----------- \n"
                              "ERREUR : Le fichier big.com est trop grand (960160 octets au plus)\n");
    EXPECT_EQ(session.exit_status, 1);
    expect_statistics(folder.path / "debug.txt", {});
}

TEST(ProgramStart, FileThatJustFitsIsLoaded)
{
    ScratchFolder folder;
    // Exactly the limit, so together with the test above it pins the boundary from both sides.
    write_whole_file(folder.path / "full.com", std::vector<std::uint8_t>(960160, 0x90));
    const ProcessRun session = run_zembo(folder, {"full.com"}, "\nq\n");
    EXPECT_NE(session.output.find("- Taille du fichier : 960160 octets\n"), std::string::npos);
    EXPECT_NE(session.output.find(">1586:0100 90        NOP\n"), std::string::npos);
    // 960160 is EA6A0h, which does not fit in CX, so only A6A0 remains.
    EXPECT_NE(session.output.find(" CX=A6A0 "), std::string::npos) << "the low 16 bits of the size";
}

TEST(ProgramStart, ReportHelpAndFirstListingAtTheLoadAddress)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");
    const ProcessRun session = run_zembo(folder, {"e2e_steps"}, "\nq\n");
    EXPECT_EQ(session.output, golden_text("startup.txt"));
    EXPECT_EQ(session.exit_status, 0);
}

TEST(ProgramStart, EmptyGuestHasSizeZeroAndCxZero)
{
    ScratchFolder folder;
    write_whole_file(folder.path / "empty.com", {});
    // The newline answers the pause before the first listing, and q then leaves the console.
    const ProcessRun session = run_zembo(folder, {"empty.com"}, "\nq\n");
    EXPECT_NE(session.output.find("- Taille du fichier : 0 octets\n"), std::string::npos);
    EXPECT_NE(session.output.find("AX=0000 BX=0000 CX=0000 DX=0000 SP=FFFE"), std::string::npos);
}

TEST(ProgramStart, SecondFileNameIsTheOneLoaded)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");
    copy_guest(folder, "e2e_loop");
    const ProcessRun session = run_zembo(folder, {"e2e_steps", "e2e_loop"}, "\nq\n");
    EXPECT_NE(session.output.find("- Nom du programme : \"e2e_loop.com\"\n"), std::string::npos);
    // The size in CX confirms that the contents loaded were those of the second file, not just its
    // name.
    EXPECT_NE(session.output.find("CX=0006"), std::string::npos);
}

TEST(ProgramStart, EndOfInputBeforeTheFirstListingEndsQuietly)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");
    // With no input at all, the program reaches the key prompt and ends there: the command help,
    // recognised by q(uit), must not appear, and this still counts as a normal exit.
    const ProcessRun session = run_zembo(folder, {"e2e_steps"}, "");
    EXPECT_EQ(session.exit_status, 0);
    EXPECT_NE(session.output.find("Press a key to continue...\n"), std::string::npos);
    EXPECT_EQ(session.output.find("q(uit)"), std::string::npos);
    expect_statistics(folder.path / "debug.txt", {});
}

TEST(ProgramStart, StatisticsFileThatCannotBeCreatedIsReportedAndTheRunGoesOn)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");
    // A directory of that name makes opening the file for writing fail, whatever rights the test
    // runs with.
    std::filesystem::create_directory(folder.path / "debug.txt");  // fopen cannot replace it
    const ProcessRun session = run_zembo(folder, {"e2e_steps"}, "\ng\n");
    // The error is expected on the separate error stream, while the console session carries on in
    // the normal output.
    EXPECT_EQ(session.errors, "ERREUR : impossible de creer debug.txt\n");
    EXPECT_NE(session.output.find("Zembo :->"), std::string::npos);
    EXPECT_EQ(session.exit_status, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "debug.txt"));
}

}  // namespace
