// Whole guests on the PC (-x): the DOS start, the end of the program, the DOS and BIOS
// services, and guest time under -c in batch runs (-b), read back from the snapshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/guest_clock.h"
#include "tests/support/session_checks.h"

namespace {

constexpr std::uint32_t PSP_LINEAR = 0x1900;  // 0190:0000
constexpr std::uint32_t N = 1000;             // instructions per guest millisecond

// A batch run of the guest for k instructions under -c N; the word its code keeps at
// PSP:0102, from the snapshot the run writes.
std::uint16_t counter_after(const std::string& guest, std::uint64_t k)
{
    ScratchFolder folder;
    copy_guest(folder, guest);
    const ProcessRun session =
        run_zembo(folder, {guest + ".com", "-x", "-b", std::to_string(k), "-c", std::to_string(N)}, "");
    EXPECT_EQ(session.exit_status, 0) << session.output;
    const std::vector<std::uint8_t> snapshot = read_whole_file(folder.path / (guest + ".zmb"));
    EXPECT_GT(snapshot.size(), 0x100000u + 26u) << "memory, the registers, the rest of the -x machine";
    if (snapshot.size() < 0x100000)
        return 0xFFFF;
    return static_cast<std::uint16_t>(snapshot[PSP_LINEAR + 0x102] | snapshot[PSP_LINEAR + 0x103] << 8);
}

// The instruction at which an event due at tick is taken: the first count whose guest
// time has reached it.
std::uint64_t instruction_of(std::uint64_t tick) { return scale_up(tick, N * 1000, PIT_HZ); }

TEST(PcGuests, StartWithThePspAtSegment0190AndTheRegistersDosGives)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_ticks");
    const ProcessRun session = run_zembo(folder, {"pc_ticks", "-x"}, "\nd\n0000\nq\n");
    const std::string& out = session.output;
    EXPECT_NE(out.find(">0190:0100 EB02      JMP 0104\n"), std::string::npos) << out;
    EXPECT_NE(out.find("EAX=00000000 EBX=00000000 ECX=000000FF EDX=00000190 ESP=0000FFFE EBP=0000091C "
                       "ESI=00000100 EDI=0000FFFE\n"
                       "DS=0190 ES=0190 SS=0190 CS=0190 FS=0000 GS=0000 IP=0100 FLAGS=0202 "),
              std::string::npos)
        << out;
    // INT 20h, the top of memory 9FFF, the vectors 22h-24h, the parent (itself), the file
    // table, INT 21h; RETF, the empty command tail.
    EXPECT_NE(out.find("0190:0000  CD 20 FF 9F "), std::string::npos) << out;
    EXPECT_NE(out.find("0190:0010  00 F0 90 00 00 F0 90 01 01 01 01 00 "), std::string::npos) << out;
    EXPECT_NE(out.find("0190:0050  CD 21 CB 00 "), std::string::npos) << out;
    EXPECT_EQ(session.exit_status, 0);
}

TEST(PcGuests, DosAndBiosServicesThenARetToOffsetZeroEndsTheProgram)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_dos");
    const ProcessRun session = run_zembo(folder, {"pc_dos", "-x"}, "\ng\n");
    const std::size_t prompt = session.output.find("Zembo :->");
    ASSERT_NE(prompt, std::string::npos) << session.output;
    std::string after = session.output.substr(prompt + 9);
    const std::size_t report = after.find("Zembo Benchmark\n");
    if (report != std::string::npos)  // a run that lasts a second
        after.erase(report, after.find("Texte affiche") - report);
    // The palette read back through the ports and INT 10h AX=1015h; the program's block
    // resized to 64 KB (CF 0), a block of 256 paragraphs after it at 0190 + 1000h + 1,
    // one too large refused (CF, AX = 8, BX the largest), the block freed; a DOS function
    // a division by zero goes through vector 0; a DOS function that is not provided
    // returns CF and AX = 1 and is listed at the end. The text went to the guest's
    // screen; the end report shows it.
    EXPECT_EQ(after,
              "Texte affiche par le programme :\n"
              "palette 00010 00020 00030 00010 00020 00030 \r\n"
              "resize 00000 18974 \r\n"
              "allocate 00000 04497 \r\n"
              "too-large 00001 00008 \r\n"
              "36205 \r\n"
              "free 00000 18797 \r\n"
              "divide int0 01234 \r\n"
              "unknown 00001 00001 \r\n"
              "fin\n"
              "Fonction DOS non fournie : INT 21 AH=4B, 1 appel(s)\n");
    EXPECT_EQ(session.exit_status, 0);
}

// pc_ticks programs a 1193-tick period at its twelfth instruction; its handler's first
// instruction counts. Interrupt m is taken at the first instruction at or after
// 12's time + m periods.
TEST(PcGuests, TimerInterruptsFallOnExactInstructionsUnderCycles)
{
    const std::uint64_t start = scale_down(12, PIT_HZ, N * 1000);
    const auto taken = [&](std::uint64_t m) { return instruction_of(start + m * 1193); };
    struct Case {
        std::uint64_t k;
        std::uint16_t ticks;
    };
    const Case cases[] = {
        {taken(1), 0},          // due, not yet run
        {taken(1) + 1, 1},      // the handler's INC has run
        {taken(2), 1},
        {taken(2) + 1, 2},
        {taken(1000) + 1, 1000},
        {taken(3000), 2999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(counter_after("pc_ticks", c.k), c.ticks) << "after " << c.k << " instructions";
        EXPECT_EQ(counter_after("pc_rep", c.k), c.ticks) << "REP STOSB, after " << c.k << " instructions";
    }
}

// Each HLT waits for the next interrupt; the instructions run are the few around them.
// pc_frames counts the starts of vertical retrace that it sees by polling port 0x3DA.
TEST(PcGuests, RetraceWaitsCountExactFramesUnderCycles)
{
    // Mode 13h: 449 lines of 800 dots at 25.175 MHz, the retrace from line 412.
    const auto vga_retrace_start_tick = [](std::uint64_t frame) {
        return scale_up((frame * 449 + 412) * 800, PIT_HZ, 25175000);
    };
    const auto between = [&](std::uint64_t frame) {
        return (instruction_of(vga_retrace_start_tick(frame)) + instruction_of(vga_retrace_start_tick(frame + 1))) / 2;
    };
    EXPECT_EQ(counter_after("pc_frames", instruction_of(vga_retrace_start_tick(0)) / 2), 0);
    for (const std::uint64_t frame : {0, 1, 69, 139})
        EXPECT_EQ(counter_after("pc_frames", between(frame)), frame + 1) << frame;
}

TEST(PcGuests, BatchRunsUnderCyclesWriteTheSameFilesEveryTime)
{
    std::vector<std::uint8_t> pictures[2], snapshots[2];
    for (int run = 0; run < 2; ++run) {
        ScratchFolder folder;
        copy_guest(folder, "pc_picture");
        const ProcessRun session = run_zembo(folder, {"pc_picture.com", "-x", "-b", "300000", "-c", "700"}, "");
        EXPECT_EQ(session.exit_status, 0);
        EXPECT_EQ(session.output.find("Zembo :->"), std::string::npos) << "a batch run has no console";
        pictures[run] = read_whole_file(folder.path / "pc_picture.bmp");
        snapshots[run] = read_whole_file(folder.path / "pc_picture.zmb");
    }
    ASSERT_EQ(pictures[0].size(), 65078u);
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(snapshots[0], snapshots[1]);
    // The guest has drawn PIT readings, not one colour.
    const std::vector<std::uint8_t> pixels(pictures[0].begin() + 1078, pictures[0].end());
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels.front()), static_cast<long>(pixels.size()));
}

TEST(PcGuests, CyclesAndBatchRefuseValuesThatAreNotCounts)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_ticks");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"pc_ticks", "-c", "0"}, "ERREUR : -c attend un nombre entier de 1 a 4294967295, pas \"0\"\n"},
        {{"pc_ticks", "-cycles", "12x"}, "ERREUR : -cycles attend un nombre entier de 1 a 4294967295, pas \"12x\"\n"},
        {{"pc_ticks", "-c", "4294967296"},
         "ERREUR : -c attend un nombre entier de 1 a 4294967295, pas \"4294967296\"\n"},
        {{"pc_ticks", "/b", "-5"}, "ERREUR : /b attend un nombre entier de 1 a 9223372036854775807, pas \"-5\"\n"},
        {{"pc_ticks", "-batch"},
         "ERREUR : -batch attend un nombre entier de 1 a 9223372036854775807 (rien n'a ete donne)\n"},
    };
    for (const Case& c : cases) {
        const ProcessRun session = run_zembo(folder, c.arguments, "\nq\n");
        EXPECT_EQ(session.output, c.message);
        EXPECT_EQ(session.exit_status, 1);
    }
}

}  // namespace
