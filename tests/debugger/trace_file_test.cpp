// "tf": a run forward of a number of instructions, one line each in the user's file:
// the instruction's number, CS:IP, bytes and text, and the registers it changed. The
// lines expected here follow from what trace_steps and e2e_loop do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/session_checks.h"

namespace {

// "N SSSS:OOOO BYTES    TEXT", the changes from column 56 when there are any.
std::string trace_line(unsigned n, const std::string& address, const std::string& bytes, const std::string& text,
                       const std::string& changes = "")
{
    std::string bytes_column = bytes;
    bytes_column.resize(std::max<std::size_t>(bytes.size() + 1, 10), ' ');
    std::string line = std::to_string(n) + ' ' + address + ' ' + bytes_column + text;
    if (!changes.empty()) {
        line.resize(std::max<std::size_t>(line.size() + 2, 56), ' ');
        line += changes;
    }
    return line;
}

std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

struct TraceRun {
    std::string output;
    std::vector<std::string> lines;
};

TraceRun trace_run(const std::string& guest, const std::vector<std::string>& options, const std::string& input,
                   const std::string& name = "trace.txt")
{
    ScratchFolder folder;
    TraceRun traced{run_guest_session(folder, guest, options, input).output, {}};
    if (std::filesystem::exists(folder.path / name))
        traced.lines = file_lines(folder.path / name);
    return traced;
}

// Under -c 1 the timer's first interrupt is taken after instruction 55, in the LOOP:
// a line of its own, then the BIOS's INT 08h handler, whose entry pushed FLAGS, CS and
// IP (SP FFF8) and cleared IF, and whose IRET gives them back.
TEST(TraceFile, WritesEachInstructionWithTheRegistersItChanged)
{
    const TraceRun run = trace_run("trace_steps", {"-x", "-c", "1"}, "tf\ntrace.txt\n50\nq\n");
    EXPECT_NE(run.output.find("Fichier de trace : Nombre d'instructions : Trace : 80 instructions ecrites dans "
                              "trace.txt\n"),
              std::string::npos)
        << run.output;
    std::vector<std::string> expected = {
        trace_line(1, "0190:0100", "B83412", "MOV AX,1234", "AX=1234"),
        trace_line(2, "0190:0103", "BE0001", "MOV SI,0100"),
        trace_line(3, "0190:0106", "01F0", "ADD AX,SI", "AX=1334"),
        trace_line(4, "0190:0108", "31C0", "XOR AX,AX", "AX=0000 PF=1 ZF=1"),
        trace_line(5, "0190:010A", "66B945230100", "MOV ECX,00012345", "ECX=00012345"),
        trace_line(6, "0190:0110", "B90300", "MOV CX,0003", "CX=0003"),
        trace_line(7, "0190:0113", "BF0002", "MOV DI,0200", "DI=0200"),
    };
    for (unsigned k = 1; k <= 3; ++k)
        expected.push_back(trace_line(7 + k, "0190:0116", "F3AA", "REP STOSB",
                                      "CX=" + hex4(3 - k) + " DI=" + hex4(0x200 + k)));
    expected.push_back(trace_line(11, "0190:0118", "B93C00", "MOV CX,003C", "CX=003C"));
    unsigned n = 12;
    unsigned cx = 60;
    const auto loop_turn = [&] {
        --cx;
        expected.push_back(trace_line(n++, "0190:011B", "E2FE", "LOOP 011B", "CX=" + hex4(cx)));
    };
    while (n <= 55)
        loop_turn();
    expected.push_back("interruption vers F000:0400");
    const std::vector<std::vector<std::string>> handler = {
        {"F000:0400", "0FFF08", "BIOS INT 08", ""},
        {"F000:0403", "1E", "PUSH DS", "SP=FFF6"},
        {"F000:0404", "50", "PUSH AX", "SP=FFF4"},
        {"F000:0405", "52", "PUSH DX", "SP=FFF2"},
        {"F000:0406", "CD1C", "INT 1C", "SP=FFEC"},
        {"F000:0070", "0FFF1C", "BIOS INT 1C", ""},
        {"F000:0073", "CF", "IRET", "SP=FFF2"},
        {"F000:0408", "B020", "MOV AL,20", "AX=0020"},
        {"F000:040A", "E620", "OUT 20,AL", ""},
        {"F000:040C", "5A", "POP DX", "SP=FFF4"},
        {"F000:040D", "58", "POP AX", "AX=0000 SP=FFF6"},
        {"F000:040E", "1F", "POP DS", "SP=FFF8"},
        {"F000:040F", "CF", "IRET", "SP=FFFE CS=0190 IF=1"},
    };
    for (const std::vector<std::string>& h : handler)
        expected.push_back(trace_line(n++, h[0], h[1], h[2], h[3]));
    while (n <= 80)
        loop_turn();
    EXPECT_EQ(run.lines, expected);
}

// Without -x: the subset's registers, its load segment; it starts with ZF and PF set.
TEST(TraceFile, TracesTheSubsetToo)
{
    const TraceRun run = trace_run("e2e_loop", {}, "tf\ntrace.txt\n5\nq\n");
    const std::vector<std::string> expected = {
        trace_line(1, "1586:0100", "40", "INC AX", "AX=0001 PF=0 ZF=0"),
        trace_line(2, "1586:0101", "90", "NOP"),
        trace_line(3, "1586:0102", "39C0", "CMP AX,AX", "PF=1 ZF=1"),
        trace_line(4, "1586:0104", "74FA", "JZ 0100"),
        trace_line(5, "1586:0100", "40", "INC AX", "AX=0002 PF=0 ZF=0"),
    };
    EXPECT_EQ(run.lines, expected) << run.output;
}

// The user's file is never replaced, and a name that cannot be made runs nothing.
TEST(TraceFile, RefusesAFileThatExistsOrCannotBeMade)
{
    ScratchFolder folder;
    { std::ofstream(folder.path / "kept.txt") << "mine\n"; }
    // The count is asked before a name is refused: "c", typed as a count, is never taken
    // for the command that runs instructions.
    const ProcessRun run =
        run_guest_session(folder, "e2e_loop", {}, "tf\nkept.txt\nc\ntf\n\n5\ntf\nno/such/folder/t.txt\n5\nq\n");
    EXPECT_NE(run.output.find("Fichier de trace : Nombre d'instructions : Le fichier kept.txt existe deja : il n'est "
                              "pas remplace, rien n'est ecrit\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Fichier de trace : Nombre d'instructions : Pas de nom de fichier : rien n'est ecrit\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("Fichier de trace : Nombre d'instructions : Impossible de creer le fichier "
                              "no/such/folder/t.txt : rien n'est ecrit\n"),
              std::string::npos);
    EXPECT_EQ(file_lines(folder.path / "kept.txt"), std::vector<std::string>{"mine"});
    EXPECT_EQ(run.output.find("Trace :"), std::string::npos);  // nothing ran
    EXPECT_EQ(run.output.find(">1586:0101"), std::string::npos);
}

// "tfb": the last instructions from the history, the lines a trace forward wrote for
// them, and the machine where it was: the breakpoint on the LOOP, passed 7 times on the
// way, does not stop it, and is there again after.
TEST(TraceFile, TracesTheLastInstructionsFromTheHistory)
{
    const TraceRun forward = trace_run("trace_steps", {"-x", "-c", "1"}, "tf\ntrace.txt\n50\nq\n");
    ASSERT_EQ(forward.lines.size(), 81u);  // and the line of the interrupt
    const TraceRun back = trace_run("trace_steps", {"-x", "-c", "1"}, "c\n40\nb\n0190:011B\ntracefileback\ntrace.txt\n10\nbl\nq\n");
    // Instructions 49 to 64 (40h), the interrupt's line among them.
    const std::vector<std::string> expected(forward.lines.begin() + 48, forward.lines.begin() + 65);
    EXPECT_EQ(back.lines, expected);
    const auto registers_from = [&](std::size_t at) { return back.output.substr(at, back.output.find("Zembo :->", at) - at); };
    const std::size_t before = back.output.find("EAX=", back.output.find("Nombre d'instructions : "));
    const std::size_t after = back.output.find("EAX=", back.output.find("Trace : 16 instructions ecrites dans trace.txt\n"));
    ASSERT_NE(after, std::string::npos) << back.output;
    EXPECT_EQ(registers_from(before), registers_from(after));
    EXPECT_NE(registers_from(after).find("Instructions=40 (64)"), std::string::npos);
    EXPECT_NE(back.output.find("01A1B", after), std::string::npos);  // "bl"'s list
}

// Without the history (no -c) nothing is written.
TEST(TraceFile, FromTheHistoryOnlyWhenGoingBackIsPossible)
{
    const TraceRun run = trace_run("trace_steps", {}, "c\n5\ntfb\ntrace.txt\n2\nq\n");
    EXPECT_NE(run.output.find("Trace du passe impossible : seulement quand le retour en arriere l'est"), std::string::npos)
        << run.output;
    EXPECT_TRUE(run.lines.empty());
    const TraceRun too_far = trace_run("trace_steps", {"-x", "-c", "1"}, "c\n5\ntfb\ntrace.txt\n6\nq\n");
    EXPECT_NE(too_far.output.find("Trace du passe impossible : 5 instruction(s) executee(s) seulement\n"),
              std::string::npos);
}

}  // namespace
