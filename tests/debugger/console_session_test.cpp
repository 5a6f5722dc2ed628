// Whole console sessions through piped standard input, compared with golden transcripts
// (each listing cut to its current line), and the opcode counts they leave in "debug.txt".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/session_checks.h"

namespace {

struct GoldenSession {
    const char* golden;
    const char* guest;
    const char* input;  // after the Enter of "Press a key to continue..."
    std::map<int, unsigned> counts;
    const char* option = nullptr;  // a command-line option after the guest's name
};

const GoldenSession golden_sessions[] = {
    // Two traced instructions, two skipped ones between them.
    {"step_and_skip", "e2e_steps", "t\nn\nn\nt\nq\n", {{0x3C, 1}, {0x01, 1}}},
    // Enter alone waits for the number; 12345 gives 1234; zz keeps IP.
    {"jump_numbers", "e2e_steps", "j\n\n\n  0105 junk\nj\n12345\nj\nzz\nj\n010a\nq\n", {}},
    // Capitals, a trailing blank, unknown words, an empty line and an over-long line.
    {"not_commands", "e2e_steps", "GO\ngo \nQuit\nstep\n\nabcdefghijklmnopqrstuvwxyz\nq\n", {}},
    {"messages_and_help", "e2e_steps", "o\no\nh\nextra line\nq\n", {}},
    // "e" changes one byte; address and value on one line; an unreadable address.
    {"enter_and_display", "e2e_steps", "e\n0100\n90\nd\n\n0100 rest\ne\n0102 41 more\ne\nzz\nd\nFFF8\nq\n", {}},
    // Labels of five digits with bytes from beyond DS:FFFF; an address past 1 MB wraps.
    {"display_beyond_segment", "e2e_segments", "t\nt\nd\nFFF8\nt\nt\ne\n0010\nAB\nd\n0000\nq\n",
     {{0xB8, 2}, {0x8E, 2}}},
    // A traced RET only asks for the stop: the next "t", "g" or "r" ends the program.
    {"trace_ret_then_next", "e2e_steps", "j\n010b\nt\nn\nt\n", {{0xC3, 1}}},
    {"trace_ret_then_go", "e2e_steps", "j\n010b\nt\nn\ng\n", {{0xC3, 1}, {0x00, 1}}},
    {"trace_ret_then_run", "e2e_steps", "j\n010b\nt\nr\n0200\n", {{0xC3, 2}}},
    // The run stops only when IP comes back to the target.
    {"run_to_offset", "e2e_loop", "r\n0101\nr\n0101 rest\nq\n", {{0x40, 2}, {0x90, 1}, {0x39, 1}, {0x74, 1}}},
    {"unknown_under_go", "e2e_unknown", "g\nn\ng\n", {{0xB8, 1}, {0xF4, 1}, {0x40, 1}, {0xC3, 1}}},
    {"unknown_under_run", "e2e_unknown", "r\n0105\nn\nr\n0105\nq\n", {{0xB8, 1}, {0xF4, 1}, {0x40, 1}}},
    {"unknown_under_trace", "e2e_unknown", "t\nt\nt\nn\nt\nt\nq\n", {{0xB8, 1}, {0xF4, 2}, {0x40, 1}, {0xC3, 1}}},
    // "x" sets a register or a flag by name, in either case, its value on the same line
    // or the next; an unknown name, an unreadable value and a flag above 1 change nothing.
    {"set_then_trace", "e2e_steps",
     "x\nBX 0001\nx\nax\n\n00FF rest\nset\nCF 1\nx\nzf 2\nx\nSP zz\nx\nQQ 12\nx\nip 0108\nt\nq\n",
     {{0x01, 1}}},
    // A breakpoint is a linear address: 1500:0965 names the byte of 1586:0105. The current
    // line keeps ">" on a breakpoint.
    {"breakpoints", "e2e_steps",
     "b\n0105\nbreak\n1586:0108\nb\nA000:0000\nbl\nb\n1500:0965\nb\n0100\nb\nzz\nb\n1586:zz\nbl\nbc\nbl\nq\n",
     {}},
    // Watches: DS by default, lengths 1 to 10000, a range that wraps at 1 MB.
    {"watches", "e2e_steps",
     "w\n0100 10\nwatch\nA000:0000\n10000\nw\nFFFF:0008 10\nw\n0 0\nw\n0 10001\nw\nzz\nw\n0100 zz\nwl\nwc\nwl\nq\n",
     {}},
    // "e" into code that a run has decoded: "t" and then "g" run the new bytes (DEC BX,
    // then DEC AX as well), and the counts are those of the bytes that ran.
    {"enter_into_code", "e2e_patch", "r\n0108\ne\n0104\n4B\nj\n0103\nx\nCX 0002\nt\nt\ne\n0103\n48\ng\nq\n",
     {{0xB9, 1}, {0x40, 4}, {0x43, 3}, {0x49, 5}, {0x75, 5}, {0x4B, 2}, {0x48, 1}, {0xF4, 1}}},
    // A breakpoint set as 1500:0965 stops "g" before 1586:0105; the same byte reached as
    // 1576:0205 lets "r" through first, then 1586:0108 stops it as 1576:0208.
    {"breakpoint_two_addresses", "e2e_steps", "b\n1500:0965\ng\nx\nCS 1576\nx\nIP 0205\nb\n1586:0108\nr\n0300\nt\nq\n",
     {{0x3C, 1}, {0xB8, 1}, {0xBB, 1}, {0x01, 1}}},
    // Every "g" goes once round the loop and stops before the breakpoint again; "l" shows
    // the instructions of the blocks run, none from the stop on.
    {"breakpoint_in_loop", "e2e_loop", "b\n0102\ng\ng\ng\nl\nq\n", {{0x40, 3}, {0x90, 3}, {0x39, 2}, {0x74, 2}}},
    // STOSW writes both watched bytes: two messages, the stop right after the STOSW.
    {"watch_stosw", "e2e_stores", "w\n0204 2\ng\nl\nq\n", {{0xBF, 1}, {0xB8, 1}, {0xAB, 3}, {0x81, 2}, {0x75, 2}}},
    // A traced instruction that changes a watched byte tells so; the byte then changes
    // back under "e", which no watch sees, and the next write is compared with that.
    {"watch_under_trace", "e2e_stores", "w\n0200 1\nt\nt\nt\ne\n0200 00\nj\n0106\nx\nDI 0200\nt\nq\n",
     {{0xBF, 1}, {0xB8, 1}, {0xAB, 2}}},
    // A watched byte written with the value it holds is still written: the run stops.
    {"watch_same_value", "e2e_stores", "r\n010D\nw\n0200 1\ng\n",
     {{0xBF, 1}, {0xB8, 1}, {0xAB, 4}, {0x81, 4}, {0x75, 4}, {0x88, 1}}},
    // "p" on a plain instruction is "t"; on an INT it runs to the next instruction.
    {"proceed", "e2e_stores", "p\nr\n0111\nproceed\nq\n",
     {{0xBF, 1}, {0xB8, 1}, {0xAB, 4}, {0x81, 4}, {0x75, 4}, {0x88, 1}, {0xCD, 1}}},
    // 6 instructions end inside the loop's block, 25 (hex) more end on its JZ, across
    // blocks; "l" then shows the last 32. Counts of 0 or unreadable are refused.
    {"count_and_last", "e2e_loop", "c\n6\ncount\n25\nl\nc\n0\nc\nzz\nq\n",
     {{0x40, 11}, {0x90, 11}, {0x39, 11}, {0x74, 10}}},
    // "l N" lists the last N (hexadecimal, up to the 20 the trail keeps); 0, unreadable
    // counts and counts above 20 are refused.
    {"last_with_count", "e2e_loop", "c\n50\nl 3\nl 20\nl 21\nl 0\nl zz\nlast 2\nq\n",
     {{0x40, 20}, {0x90, 20}, {0x39, 20}, {0x74, 20}}},
    // A guest RET under "g" or "r" ends the program with no return to the console.
    {"go_until_ret", "e2e_steps", "g\n", {{0x3C, 1}, {0xB8, 1}, {0xBB, 1}, {0x01, 1}, {0x90, 1}, {0xC3, 1}}},
    {"run_until_ret", "e2e_steps", "r\n0200\n", {{0x3C, 1}, {0xB8, 1}, {0xBB, 1}, {0x01, 1}, {0x90, 1}, {0xC3, 1}}},
    // With -x "p" runs a CALL, a REP STOSW (three iterations, three counts) and a LOOP
    // whole, and stops at the instruction after each; under -c the line of the count and
    // guest time after the registers is the same in every run.
    {"proceed_with_x", "x_proceed", "t\np\nt\nt\np\nt\nt\np\nq\n",
     {{0xB9, 2}, {0xE8, 1}, {0x42, 2}, {0xC3, 1}, {0xBF, 1}, {0xB8, 1}, {0xAB, 3}, {0x43, 5}, {0xE2, 5}}, "-x -c 1000"},
};

void PrintTo(const GoldenSession& session, std::ostream* out) { *out << session.golden; }

class ConsoleSessionTest : public testing::TestWithParam<GoldenSession> {};

TEST_P(ConsoleSessionTest, MatchesItsGoldenTranscript)
{
    const GoldenSession& s = GetParam();
    ScratchFolder folder;
    copy_guest(folder, s.guest);
    std::vector<std::string> arguments = {s.guest};
    if (s.option != nullptr) {
        std::istringstream options(s.option);
        for (std::string option; options >> option;)
            arguments.push_back(option);
    }
    const ProcessRun session = run_zembo(folder, arguments, std::string("\n") + s.input);
    EXPECT_EQ(transcript_from_first_prompt(session.output), golden_text(std::string(s.golden) + ".txt"));
    EXPECT_EQ(session.exit_status, 0);
    expect_statistics(folder.path / "debug.txt", s.counts, s.option == nullptr);
}

INSTANTIATE_TEST_SUITE_P(Golden, ConsoleSessionTest, testing::ValuesIn(golden_sessions),
                         [](const testing::TestParamInfo<GoldenSession>& info) { return info.param.golden; });

// End of input at the prompt or while a number is read ends through the end sequence.
TEST(ConsoleSession, EndOfInputEndsTheProgram)
{
    for (const char* input : {"\n", "\nj\n", "\nj\n   \n", "\ne\n0100\n", "\nh\n", "\nr\n"}) {
        ScratchFolder folder;
        copy_guest(folder, "e2e_loop");
        const ProcessRun session = run_zembo(folder, {"e2e_loop"}, input);
        EXPECT_EQ(session.exit_status, 0) << input;
        expect_statistics(folder.path / "debug.txt", {});
    }
}

// "c" runs exactly the count it is given, whether it ends in the single instructions
// after the blocks, at a block's end or inside one. e2e_long_loop is one block of 30
// INC AX, CMP AX,AX and JZ back.
TEST(ConsoleSession, CountRunsExactlyThatManyInstructions)
{
    for (const unsigned count : {0x1u, 0x1Fu, 0x20u, 0x21u, 0x3Eu, 0x3Fu, 0x40u, 0x41u, 0x5Du, 0x3E9u, 0x10002u}) {
        SCOPED_TRACE(count);
        ScratchFolder folder;
        copy_guest(folder, "e2e_long_loop");
        char input[32];
        std::snprintf(input, sizeof input, "\nc\n%X\nq\n", count);
        const ProcessRun session = run_zembo(folder, {"e2e_long_loop"}, input);
        EXPECT_EQ(session.exit_status, 0);
        const unsigned loops = count / 32, rest = count % 32;
        const unsigned increments = loops * 30 + std::min(rest, 30u);
        expect_statistics(folder.path / "debug.txt",
                          {{0x40, increments}, {0x39, loops + (rest > 30 ? 1 : 0)}, {0x74, loops}});
        // The listing after the count: its current line, and AX counting the INCs.
        const std::string prompt = "Nombre d'instructions : ";
        const std::string after = session.output.substr(session.output.find(prompt) + prompt.size());
        char expected[32];
        std::snprintf(expected, sizeof expected, ">1586:%04X", rest <= 30 ? 0x0100 + rest : 0x0120);
        EXPECT_EQ(after.substr(0, 10), expected);
        std::snprintf(expected, sizeof expected, "\nAX=%04X ", increments);
        EXPECT_NE(after.find(expected), std::string::npos);
    }
}

TEST(ConsoleSession, ValueOfEnterCanBeTypedOnTheNextLine)
{
    ScratchFolder folder;
    copy_guest(folder, "e2e_steps");
    const ProcessRun session = run_zembo(folder, {"e2e_steps"}, "\ne\n0101\n\n\n  ab\nd\n0100\nq\n");
    EXPECT_NE(session.output.find("(0101) = 12\nEntrer la nouvelle valeur : "), std::string::npos);
    EXPECT_NE(session.output.find("(0100) = 3CABB83412BB785601D890C300000000\n"), std::string::npos);
}

}  // namespace
