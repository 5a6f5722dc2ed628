// Back in time under -x -c: the machine after going back is the one a forward run has
// at that instruction, and going forward again gives the same future.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/session_checks.h"

namespace {

// The machine as the console shows it at the end of the session: the registers (and the
// x87 stack) at the last prompt, with the guest's variables and the first pixels.
std::string final_state(const std::string& cycles, const std::string& input)
{
    ScratchFolder folder;
    copy_guest(folder, "x_rings");
    const ProcessRun run = run_zembo(folder, {"x_rings", "-x", "-c", cycles}, "\n" + input + "d\n0140\nq\n");
    EXPECT_EQ(run.exit_status, 0);
    const std::string out = transcript_from_first_prompt(run.output);
    const std::size_t last = out.rfind("EAX=");
    return last == std::string::npos ? out : out.substr(last);
}

struct Travel {
    const char* cycles;
    const char* travelled;
    const char* direct;
};

// 3E8 is 1000, 384 900, 3E7 999. At -c 1, IRQ0 comes every 55 instructions and a frame
// every 14.
const Travel travels[] = {
    {"1000", "c\n3E8\ncb\n64\n", "c\n384\n"},
    {"1000", "c\n3E8\ntb\n", "c\n3E7\n"},
    {"1000", "c\n3E8\ncountback\n64\nc\n64\n", "c\n3E8\n"},
    {"1", "c\n3E8\ncb\n64\n", "c\n384\n"},
    {"1", "c\n3E8\ntraceback\n", "c\n3E7\n"},
    {"1", "c\n3E8\ncb\n64\nc\n64\n", "c\n3E8\n"},
    // "fb" goes to the start of the frame before, as "f" reached it; within a frame, to its own.
    {"1000", "f\nf\nf\nfb\n", "f\nf\n"},
    {"1000", "f\nf\nc\n64\nframeback\n", "f\nf\n"},
    {"1", "f\nf\nf\nfb\nf\n", "f\nf\nf\n"},
    // The console's changes are inputs at their count: going back before one and forward
    // again makes it again; a change made after going back is a new future without it.
    {"1000", "c\nA\nx\nBX 7\nc\nA\ncb\nF\nc\nF\n", "c\nA\nx\nBX 7\nc\nA\n"},
    {"1000", "c\nA\nx\nBX 7\nc\nA\ncb\n5\n", "c\nA\nx\nBX 7\nc\n5\n"},
    {"1000", "c\nA\ne\n0140 7\nj\n0131\nc\nA\ncb\nF\nc\nF\n", "c\nA\ne\n0140 7\nj\n0131\nc\nA\n"},
    {"1000", "c\nA\nx\nBX 7\nc\nA\ncb\nF\nx\nCX 3\nc\nF\n", "c\n5\nx\nCX 3\nc\nF\n"},
    // "gb" goes to where a forward run with the stops set now would have stopped last: a
    // breakpoint set after the run (the STOSB before the one at 1000, 16 instructions a
    // pixel: 984 is 3D8), across timer interrupts too (at -c 1 they move the STOSBs to 981
    // and 965, and the run ends in the timer's handler, CS F000); a stop cleared is no stop.
    {"1000", "c\n3E8\nb\n013D\ngb\n", "c\n3D8\nb\n013D\n"},
    {"1", "c\n3E8\nb\n0190:013D\ngb\ngb\n", "c\n3C5\nb\n0190:013D\n"},  // 981, then 965 (3C5)
    {"1000", "b\n013D\ng\ng\nbc\ngb\n", "b\n013D\ng\ng\nbc\n"},
};

TEST(TimeTravel, GoingBackGivesTheMachineOfAForwardRun)
{
    for (const Travel& t : travels) {
        SCOPED_TRACE(std::string(t.cycles) + ": " + t.travelled);
        const std::string back = final_state(t.cycles, t.travelled);
        EXPECT_NE(back.find("EAX="), std::string::npos);
        EXPECT_EQ(back, final_state(t.cycles, t.direct));
    }
}

// Without -c guest time follows the host's clock, whose readings the run recorded: going
// back 100 instructions after 1,000 gives, registers, memory and guest time, the machine
// the run had at 900; going forward again gives the one it had at 1,000.
TEST(TimeTravel, WithoutCyclesGoingBackGivesTheMachineTheRunHad)
{
    ScratchFolder folder;
    copy_guest(folder, "x_rings");
    const ProcessRun run = run_zembo(folder, {"x_rings", "-x"},
                                     "\nc\n384\nd\n0140\nc\n64\nd\n0140\ncb\n64\nd\n0140\nc\n64\nd\n0140\nq\n");
    const std::string out = transcript_from_first_prompt(run.output);
    // The machine after each of the four "d": its registers, guest time and variables.
    std::vector<std::string> states;
    for (std::size_t at = out.find("EAX="); at != std::string::npos; at = out.find("EAX=", at + 1)) {
        states.push_back(out.substr(at, out.find("Zembo :->", at) - at));
    }
    ASSERT_EQ(states.size(), 8u) << out;  // each "c" and each "d" shows the machine
    EXPECT_NE(out.find("Retour a l'instruction 900\n"), std::string::npos);
    EXPECT_NE(states[1], states[3]);
    EXPECT_EQ(states[5], states[1]) << "back at 900";
    EXPECT_EQ(states[7], states[3]) << "forward again at 1000";
}

// "gb" goes back to the last stop: the second STOSB stop, back from a third one.
TEST(TimeTravel, GoBackReturnsToTheLastStop)
{
    const std::string back = final_state("1000", "b\n013D\ng\ng\ng\ngb\n");
    EXPECT_EQ(back, final_state("1000", "b\n013D\ng\ng\n"));
}

// The README's example: "qui" on the return address after the crash runs the machine
// again and names its two writers; "cb" goes to the bad store, "tb" before it.
TEST(TimeTravel, FindsACrashsCauseBackwards)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_bad_ret");
    const ProcessRun run =
        run_zembo(folder, {"pc_bad_ret", "-x", "-c", "1000"}, "\ng\nqui\nFFFC\ncb\n7D4\ntb\nq\n");
    const std::string out = transcript_from_first_prompt(run.output);
    EXPECT_EQ(occurrences_of(out, "Instruction INCONNUE"), 1u) << "the replay prints nothing";
    EXPECT_NE(out.find("Dernieres ecritures de 118FC (0190:FFFC) :\n"
                       "  instruction 1, trame 0 : 00 -> 03 par 0190:0100 E80100    CALL 0104\n"
                       "  instruction 2004, trame 0 : 03 -> 19 par 0190:010D C7071901  MOV WORD [BX],0119\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Retour a l'instruction 2003\n>0190:010D C7071901  MOV WORD [BX],0119"), std::string::npos);
    EXPECT_NE(out.find("Retour a l'instruction 2002\n>0190:010B 89E3      MOV BX,SP"), std::string::npos);

    // A breakpoint on the store, set after the crash: "gb" goes to it.
    const ProcessRun set_after = run_zembo(folder, {"pc_bad_ret", "-x", "-c", "1000"}, "\ng\nb\n010D\ngb\nq\n");
    EXPECT_NE(set_after.output.find("Point d'arret pose en 01A0D (0190:010D)\n"), std::string::npos);
    EXPECT_NE(set_after.output.find("Retour a l'instruction 2003\n>0190:010D C7071901  MOV WORD [BX],0119"),
              std::string::npos)
        << set_after.output;
}

// "gb" runs the history again until a stretch has a stop, one instruction at a time while
// a stop of "bp" is set: Ctrl+C ends the search, and the machine is the present's.
TEST(TimeTravel, CtrlCEndsTheSearchForAStop)
{
    ScratchFolder folder;
    copy_guest(folder, "demo");
    ZemboProcess zembo(folder, {"demo", "-x"});
    zembo.write("\nc\n2000000\nbp\n3DA\n");  // 33 million instructions, none reading 3DAh
    ASSERT_TRUE(zembo.wait_for_output("Zembo :->", 3, 20000));
    zembo.write("gb\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    zembo.interrupt();
    ASSERT_TRUE(zembo.wait_for_output("Zembo :->", 4, 20000));
    zembo.write("q\n");
    const ProcessRun run = zembo.finish();
    const std::string out = transcript_from_first_prompt(run.output);
    EXPECT_EQ(out.find("Retour impossible"), std::string::npos) << "the search went on";
    EXPECT_EQ(out.find("Retour a l'instruction"), std::string::npos);
    EXPECT_EQ(out.substr(out.rfind("Instructions=")).substr(0, 32), "Instructions=2000000 (33554432) ");
}

// "debug.txt" counts the instructions that led to the present machine, as a forward run
// to it would.
TEST(TimeTravel, TheStatisticsAreThoseOfThePresent)
{
    const auto counts = [](const std::string& input) {
        ScratchFolder folder;
        copy_guest(folder, "x_rings");
        run_zembo(folder, {"x_rings", "-x", "-c", "1000"}, "\n" + input);
        return file_lines(folder.path / "debug.txt");
    };
    EXPECT_EQ(counts("c\n3E8\ncb\n64\nq\n"), counts("c\n384\nq\n"));
}

// Without -c guest time follows the host, whose readings are recorded, and the console's
// changes are recorded too: going back works. The subset machine has no history.
TEST(TimeTravel, RefusedWhereARunIsNotAFunctionOfTheCountAndTheRecord)
{
    ScratchFolder folder;
    copy_guest(folder, "x_rings");
    const ProcessRun host_time = run_zembo(folder, {"x_rings", "-x"}, "\nc\n10\ntb\nq\n");
    EXPECT_NE(host_time.output.find("Retour a l'instruction 15\n"), std::string::npos) << host_time.output;
    const ProcessRun subset = run_zembo(folder, {"x_rings"}, "\nt\ntb\nq\n");
    EXPECT_NE(subset.output.find("Retour impossible : seulement avec -x\n"), std::string::npos);
    const ProcessRun changed = run_zembo(folder, {"x_rings", "-x", "-c", "1000"}, "\nc\n10\nx\nAX 1\ntb\nq\n");
    EXPECT_NE(changed.output.find("Retour a l'instruction 15\n"), std::string::npos) << "a change is recorded";
    const ProcessRun too_far = run_zembo(folder, {"x_rings", "-x", "-c", "1000"}, "\nc\n10\ncb\n11\ngb\nq\n");
    EXPECT_NE(too_far.output.find("Retour impossible : 16 instruction(s) executee(s) seulement\n"), std::string::npos);
    EXPECT_NE(too_far.output.find("Retour impossible : aucun arret avant celui-ci\n"), std::string::npos);
}

}  // namespace
