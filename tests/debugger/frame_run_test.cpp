// "f": runs to the beam's next vertical retrace in guest time, as the VGA's CRTC times
// it, and splits the frame's instructions. Under -c the frames are exact: at 1000
// instructions a millisecond the run ends at the first instruction of the retrace.
#include <gtest/gtest.h>

#include <cstdio>

#include "devices/guest_clock.h"
#include "tests/support/session_checks.h"

namespace {

constexpr std::uint64_t PER_MS = 1000;

// A graphics mode's beam: 800 dots a line at 25.175 MHz, `lines` a frame, the retrace
// from `retrace_line`.
struct FramesGuest {
    const char* guest;
    std::uint64_t lines;
    std::uint64_t retrace_line;
};

void PrintTo(const FramesGuest& g, std::ostream* os) { *os << g.guest; }

std::uint64_t instruction_of(std::uint64_t tick) { return scale_up(tick, PER_MS * 1000, PIT_HZ); }

std::uint64_t retrace_instruction(const FramesGuest& g, std::uint64_t frame)
{
    return instruction_of(scale_up((frame * g.lines + g.retrace_line) * 800, PIT_HZ, 25175000));
}

// The BIOS's timer interrupts (every 65536 ticks) taken in [from, to).
std::uint64_t timer_interrupts_in(std::uint64_t from, std::uint64_t to)
{
    std::uint64_t n = 0;
    for (std::uint64_t k = 1; instruction_of(k * 65536) < to; ++k)
        n += instruction_of(k * 65536) >= from ? 1 : 0;
    return n;
}

class FrameRun : public testing::TestWithParam<FramesGuest> {};

// pc_frames waits for the retrace's end, then its start, three instructions a turn
// (IN AL,DX / TEST AL,08 / Jcc), then asks INT 16h for a key. Each frame's rest: the
// turn that sees the retrace and the code to the other loop (IN, TEST, JZ, INC, MOV,
// INT, JZ: 7), and the turn an interrupt cuts (3); its handlers: INT 16h's stub and
// IRET (2; frame 0 has INT 10h's instead), the BIOS's timer (13: its stub, three
// pushes, INT 1Ch's stub and IRET, the EOI's two, three pops, IRET). Frame 0's rest is
// the start: JMP, MOV AX, INT 10h, MOV DX.
TEST_P(FrameRun, StopsAtEachRetraceWithTheFramesSplit)
{
    const FramesGuest g = GetParam();
    const std::string out = guest_session_transcript(g.guest, {"-x", "-c", "1000"}, "f\nf\nframe\nf\nf\nq\n");
    std::uint64_t start = 0;
    for (std::uint64_t frame = 0; frame < 5; ++frame) {
        const std::uint64_t end = retrace_instruction(g, frame);
        const std::uint64_t timer = timer_interrupts_in(start, end);
        const std::uint64_t interrupts = 2 + 13 * timer;
        const std::uint64_t rest = (frame == 0 ? 4 : 7) + 3 * timer;
        const std::uint64_t total = end - start;
        char line[200];
        std::snprintf(line, sizeof line,
                      "Trame %llu : retour vertical du faisceau apres %llu instructions (attente 3DA : %llu, "
                      "interruptions : %llu, reste : %llu)\n",
                      static_cast<unsigned long long>(frame), static_cast<unsigned long long>(total),
                      static_cast<unsigned long long>(total - interrupts - rest),
                      static_cast<unsigned long long>(interrupts), static_cast<unsigned long long>(rest));
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
        start = end;
    }
    EXPECT_EQ(timer_interrupts_in(0, start), 1u);  // the case of a cut turn was met
}

// Mode 13h: 449 lines, 70.09 Hz; mode 12h: 525 lines, 59.94 Hz (set while frame 0 runs:
// its goal moves from the text mode's retrace to the new mode's).
INSTANTIATE_TEST_SUITE_P(Modes, FrameRun,
                         testing::Values(FramesGuest{"pc_frames", 449, 412}, FramesGuest{"pc_frames_12", 525, 490}));

// pc_frames_chained's INT 08h hook calls the BIOS's handler with PUSHF / CALL FAR and
// counts the interrupts in its word at 0104 (read with "d" after each frame): each is 17
// instructions of handler (PUSHF, CALL FAR, the BIOS's 13, INC, IRET: the BIOS's IRET
// does not end it) and cuts a turn of the wait (3 of rest).
TEST(FrameRunAlone, AHookThatCallsTheOldHandlerIsOneHandler)
{
    const FramesGuest g{"pc_frames_chained", 449, 412};
    std::string input;
    for (int frame = 0; frame < 5; ++frame)
        input += "f\nd\n0190:0100\n";
    const std::string out = guest_session_transcript(g.guest, {"-x", "-c", "1000"}, input + "q\n");
    std::size_t at = 0;
    unsigned ticks_before = 0;
    for (std::uint64_t frame = 0; frame < 5; ++frame) {
        at = out.find("0190:0100  EB 08 ", at);
        ASSERT_NE(at, std::string::npos) << out;
        const unsigned ticks = static_cast<unsigned>(std::stoul(out.substr(at + 26, 2) + out.substr(at + 23, 2), nullptr, 16));
        at += 1;
        const std::uint64_t k = ticks - ticks_before;
        ticks_before = ticks;
        if (frame == 0)
            continue;  // the set-up's INT 21h calls and instructions
        const std::uint64_t total = retrace_instruction(g, frame) - retrace_instruction(g, frame - 1);
        const std::string line = "Trame " + std::to_string(frame) + " : retour vertical du faisceau apres " +
                                 std::to_string(total) + " instructions (attente 3DA : " +
                                 std::to_string(total - (2 + 17 * k) - (7 + 3 * k)) + ", interruptions : " +
                                 std::to_string(2 + 17 * k) + ", reste : " + std::to_string(7 + 3 * k) + ")\n";
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
        EXPECT_GE(k, 14u);
    }
}

// The same machine as a count of the same instructions: 13093 is 3325 in hexadecimal.
TEST(FrameRunAlone, EndsWhereACountOfItsInstructionsEnds)
{
    const auto registers = [](const std::string& out) { return out.substr(out.rfind("EAX=")); };
    const std::string framed = guest_session_transcript("pc_frames", {"-x", "-c", "1000"}, "f\nq\n");
    const std::string counted = guest_session_transcript("pc_frames", {"-x", "-c", "1000"}, "c\n3325\nq\n");
    EXPECT_EQ(registers(framed), registers(counted));
}

// A frame begun elsewhere than where the last one ended splits from its own start: a
// count of 3000h stops on the IN of the loop that waits for the retrace, so the whole
// rest of frame 0 is waiting.
TEST(FrameRunAlone, AFrameAfterACountSplitsFromItsStart)
{
    const FramesGuest g{"pc_frames", 449, 412};
    const std::string out = guest_session_transcript("pc_frames", {"-x", "-c", "1000"}, "c\n3000\nf\nq\n");
    ASSERT_NE(out.find(">0190:0111 EC        IN AL,DX"), std::string::npos) << out;
    const std::string total = std::to_string(retrace_instruction(g, 0) - 0x3000);
    EXPECT_NE(out.find("Trame 0 : retour vertical du faisceau apres " + total + " instructions (attente 3DA : " +
                       total + ", interruptions : 0, reste : 0)\n"),
              std::string::npos)
        << out;
}

// Back at a retrace that "f" reached, the next frame splits as it did going forward: the
// turn under way when the frame began is still the polling loop's.
TEST(FrameRunAlone, AFrameAfterGoingBackSplitsAsItDidForward)
{
    const std::string out = guest_session_transcript("pc_frames", {"-x", "-c", "1000"}, "f\nf\nf\nfb\nf\nq\n");
    const std::size_t at = out.find("Trame 2 : ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(occurrences_of(out, out.substr(at, out.find('\n', at) - at)), 2u) << out;
}

TEST(FrameRunAlone, TheSubsetHasNoFrames)
{
    const std::string out = guest_session_transcript("pc_frames", {}, "f\nq\n");
    EXPECT_NE(out.find("Pas de trames sans -x : la machine n'a pas de temps\n"), std::string::npos);
}

}  // namespace
