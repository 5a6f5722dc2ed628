// The stops before an INT or a port access and on a register condition, end to end: where
// a run stops, what it says, and what the commands refuse.
#include <gtest/gtest.h>

#include "tests/support/session_checks.h"

namespace {

std::string pc_session(const std::string& guest, const std::string& input)
{
    ScratchFolder folder;
    copy_guest(folder, guest);
    const ProcessRun run = run_zembo(folder, {guest, "-x"}, "\n" + input);
    EXPECT_EQ(run.exit_status, 0);
    return transcript_from_first_prompt(run.output);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// x_rings: MOV AX,0013 then INT 10 at 0103. A stop with AH checks AH; a run that starts
// on the INT runs it first. Given again, a stop is cleared.
TEST(InstructionStops, BeforeAnInterrupt)
{
    const std::string out = pc_session("x_rings", "bi\n10 13\nbi\n10\nbl\ng\nbi\n10\nbi\n10 00\nr\n0116\nbc\nbl\nq\n");
    EXPECT_TRUE(has(out, "Arret sur INT 10 AH=13 pose\n"));
    EXPECT_TRUE(has(out, "Autres arrets :\n  INT 10 AH=13\n  INT 10\n")) << out;
    EXPECT_TRUE(has(out, "Arret sur INT 10 en 01A03 (0190:0103)\n>0190:0103 CD10      INT 10"));
    EXPECT_TRUE(has(out, "Arret sur INT 10 enleve\n"));
    // INT 10 AH=13 alone is left, and the run starts on the INT: it reaches 0116.
    EXPECT_TRUE(has(out, ">0190:0116 B94001    MOV CX,0140"));
    EXPECT_TRUE(has(out, "Points d'arret effaces\n>0190:0116"));
    EXPECT_FALSE(has(out.substr(out.rfind("Zembo :->Aucun point d'arret")), "Autres arrets"));
}

// Without -x too: e2e_stores's INT 21 at 0111, after its STOSW loop.
TEST(InstructionStops, BeforeAnInterruptOnTheSubset)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_stores");
    const ProcessRun run = run_zembo(folder, {"e2e_stores"}, "\nbi\n21\ng\nq\n");
    EXPECT_TRUE(has(run.output, "Arret sur INT 21 en 15971 (1586:0111)\n>1586:0111 CD21      INT 21")) << run.output;
    expect_statistics(folder.path / "debug.txt", {{0xBF, 1}, {0xB8, 1}, {0xAB, 4}, {0x81, 4}, {0x75, 4}, {0x88, 1}});
}

// pc_frames reads port 3DA in two loops, at 010C and 0111.
TEST(InstructionStops, BeforeAPortAccess)
{
    const std::string out = pc_session("pc_frames", "bp\n3DA\ng\ng\nq\n");
    EXPECT_TRUE(has(out, "Arret sur le port 03DA pose\n"));
    EXPECT_TRUE(has(out, "Arret sur le port 03DA en 01A0C (0190:010C)\n>0190:010C EC        IN AL,DX"));
    EXPECT_TRUE(has(out, "Arret sur le port 03DA en 01A11 (0190:0111)\n>0190:0111 EC        IN AL,DX"));
}

// A condition stops the run when it becomes true, after the instruction that made it so.
TEST(InstructionStops, WhenAConditionBecomesTrue)
{
    const std::string out = pc_session("x_rings", "br\nax=0013\ng\nbr\nAX=0013\nbr\nCX<10\ng\nq\n");
    EXPECT_TRUE(has(out, "Condition AX=0013 posee\n"));
    EXPECT_TRUE(has(out, "Condition AX=0013 remplie en 01A03 (0190:0103)\n"));
    EXPECT_TRUE(has(out, "Condition AX=0013 enlevee\n"));
    // CX counts the columns down from 140: the LOOP that leaves it at 0F goes to 0119.
    EXPECT_TRUE(has(out, "Condition CX<10 remplie en 01A19 (0190:0119)\n")) << out;
    EXPECT_TRUE(has(out, "ECX=0000000F"));
}

TEST(InstructionStops, UnreadableStopsAreRefused)
{
    // A vector or AH has at most two digits: "1FF" and "100" are not "1F FF" nor "10 0".
    const std::string out = pc_session(
        "x_rings", "bi\nzz\nbi\n10 13 14\nbi\n1FF\nbi\n100\nbp\nzz\nbr\nQQ=1\nbr\nAX\nbr\nAX=10000\nbr\nAX=zz\nbl\nq\n");
    EXPECT_EQ(occurrences_of(out, "Interruption illisible"), 4u);
    EXPECT_TRUE(has(out, "Port illisible"));
    EXPECT_EQ(occurrences_of(out, "Condition illisible : registre, =, !=, < ou >, valeur en hexadecimal (AX=0013)\n"),
              4u);
    EXPECT_FALSE(has(out, "Autres arrets"));
}

}  // namespace
