// "qui": the writes of a followed byte, each with its writer, its number in the run and,
// on the PC, its frame; following a byte changes nothing of the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/session_checks.h"

namespace {

// e2e_stores: MOV DI, MOV AX, then STOSW, CMP, JNZ four times, then MOV [0200],AL, which
// stores the value the byte holds: instruction 15, a write all the same.
TEST(WhoWrote, ListsTheWritesSinceTheByteIsFollowed)
{
    const std::string out = guest_session_transcript("e2e_stores", {}, "qui\n0200\nwho\n0200\nc\n9\nqui\n0200\nr\n0111\nqui\n0200\nq\n");
    EXPECT_NE(out.find("Ecritures de 15A60 (1586:0200) suivies a partir de maintenant\n"), std::string::npos);
    EXPECT_NE(out.find("Aucune ecriture de 15A60 (1586:0200) depuis qu'elle est suivie\n"), std::string::npos);
    EXPECT_NE(out.find("Dernieres ecritures de 15A60 (1586:0200) :\n"
                       "  instruction 3 : 00 -> 34 par 1586:0106 AB        STOSW\n>1586:0107"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Dernieres ecritures de 15A60 (1586:0200) :\n"
                       "  instruction 3 : 00 -> 34 par 1586:0106 AB        STOSW\n"
                       "  instruction 15 : 34 -> 34 par 1586:010D 88060002  MOV 0200,AL\n>1586:0111"),
              std::string::npos)
        << out;
}

// x_rings draws pixel 1 with its STOSB at 0190:013D, the 41st instruction: "c 28" (40)
// stops before it. "qui x" follows the word at label x, which the column loop writes.
TEST(WhoWrote, NamesThePixelsWriterAndItsFrameOnThePc)
{
    const std::string out = guest_session_transcript("x_rings", {"-x", "-c", "1000"}, "qui\nA000:0001\nc\n28\nc\n20000\nqui\nA000:0001\nq\n");
    EXPECT_NE(out.find("Ecritures de A0001 (A000:0001) suivies a partir de maintenant\n"), std::string::npos);
    EXPECT_NE(out.find(">0190:013D AA        STOSB"), std::string::npos);
    EXPECT_NE(out.find("Dernieres ecritures de A0001 (A000:0001) :\n"
                       "  instruction 41, trame 0 : 00 -> 01 par 0190:013D AA        STOSB\n>"),
              std::string::npos)
        << out;
}

// Under -x -c a byte followed late has its writes from the start: the machine is run
// again to where it is, and is the same after it.
TEST(WhoWrote, ALateQuestionReplaysTheHistory)
{
    const std::string out = guest_session_transcript("x_rings", {"-x", "-c", "1000"}, "c\n20000\nqui\nA000:0001\nq\n");
    EXPECT_NE(out.find("Ecritures de A0001 (A000:0001) suivies depuis le debut : la machine est rejouee\n"
                       "Dernieres ecritures de A0001 (A000:0001) :\n"
                       "  instruction 41, trame 0 : 00 -> 01 par 0190:013D AA        STOSB\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Attention"), std::string::npos);
    const std::string plain = guest_session_transcript("x_rings", {"-x", "-c", "1000"}, "c\n20000\nq\n");
    EXPECT_EQ(out.substr(out.rfind("EAX=")), plain.substr(plain.rfind("EAX=")));
}

// The engine leaves after each write to a followed byte; the run goes on and ends where
// it would have: the same registers after the same count, with and without "qui".
TEST(WhoWrote, FollowingAByteLeavesTheRunAsItWas)
{
    const std::string input = "c\n20000\nq\n";
    const std::string plain = guest_session_transcript("x_rings", {"-x", "-c", "1000"}, input);
    const std::string followed = guest_session_transcript("x_rings", {"-x", "-c", "1000"}, "qui\n014F\n" + input);
    const auto registers = [](const std::string& out) { return out.substr(out.rfind("EAX=")); };
    EXPECT_EQ(registers(followed), registers(plain));
}

}  // namespace

namespace {

// A service's writes are the writes of its ROM stub: the timer's tick count at
// 0040:006C, one a tick (18.2 a second: about 55,000 instructions apart at -c 1000).
TEST(WhoWrote, NamesTheServiceThatWroteAByte)
{
    const std::string out = guest_session_transcript("x_rings", {"-x", "-c", "1000"}, "c\n20000\nqui\n0040:006C\nq\n");
    EXPECT_NE(out.find("Dernieres ecritures de 0046C (0040:006C) :\n"
                       "  instruction 54927, trame 3 : 00 -> 01 par F000:0400 0FFF08    BIOS INT 08\n"
                       "  instruction 109852, trame 7 : 01 -> 02 par F000:0400 0FFF08    BIOS INT 08\n"),
              std::string::npos)
        << out;
}

// After going back, "qui" lists the last writes before the present machine, as after a
// forward run to it: the BIOS's tick count at 0040:006C, written 18 times in 1,048,576
// instructions under -c 1000 and 9 times in the first 524,288, the older of which had
// fallen out of the list of 16.
TEST(WhoWrote, AfterGoingBackTheListIsThePresents)
{
    const auto last_list = [](const std::string& input) {
        const std::string out = guest_session_transcript("pc_frames", {"-x", "-c", "1000"}, input + "qui\n0040:006C\nq\n");
        const std::size_t at = out.rfind("Dernieres ecritures");
        return at == std::string::npos ? out : out.substr(at, out.find("\n>", at) + 1 - at);
    };
    const std::string direct = last_list("c\n80000\n");
    EXPECT_EQ(std::count(direct.begin(), direct.end(), '\n'), 10) << direct;  // the title and 9 writes
    EXPECT_EQ(last_list("c\n100000\nqui\n0040:006C\ncb\n80000\n"), direct);
}

}  // namespace
