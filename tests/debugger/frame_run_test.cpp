// "f": runs to the beam's next vertical retrace in guest time. Under -c the frames are
// exact: 1000 instructions a millisecond at 70.09 frames a second are 14268 or 14269
// instructions a frame, and the run ends at the first instruction of the retrace.
#include <gtest/gtest.h>

#include "tests/support/session_checks.h"

namespace {

std::string frames_session(const std::vector<std::string>& options, const std::string& input)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_frames");
    std::vector<std::string> arguments = {"pc_frames"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProcessRun run = run_zembo(folder, arguments, "\n" + input);
    EXPECT_EQ(run.exit_status, 0);
    return transcript_from_first_prompt(run.output);
}

TEST(FrameRun, StopsAtEachRetraceWithTheFramesInstructions)
{
    const std::string out = frames_session({"-x", "-c", "1000"}, "f\nf\nframe\nq\n");
    // Frame 0 starts with the program: its retrace comes 412 lines in, after 13093.
    EXPECT_NE(out.find("Trame 0 : retour vertical du faisceau apres 13093 instructions\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Trame 1 : retour vertical du faisceau apres 14269 instructions\n"), std::string::npos);
    EXPECT_NE(out.find("Trame 2 : retour vertical du faisceau apres 14268 instructions\n"), std::string::npos);
}

// The same machine as a count of the same instructions: 13093 is 3325 in hexadecimal.
TEST(FrameRun, EndsWhereACountOfItsInstructionsEnds)
{
    const auto registers = [](const std::string& out) { return out.substr(out.rfind("EAX=")); };
    const std::string framed = frames_session({"-x", "-c", "1000"}, "f\nq\n");
    const std::string counted = frames_session({"-x", "-c", "1000"}, "c\n3325\nq\n");
    EXPECT_EQ(registers(framed), registers(counted));
}

TEST(FrameRun, TheSubsetHasNoFrames)
{
    const std::string out = frames_session({}, "f\nq\n");
    EXPECT_NE(out.find("Pas de trames sans -x : la machine n'a pas de temps\n"), std::string::npos);
}

}  // namespace
