// The console's views of the PC (-x): "d" as a hex dump with characters from SSSS:OOOO,
// wrapping in the segment; "u" from any address with CS:IP kept; the ROM stubs listed as
// the services they run; the line of the count and guest time; the x87 block; clearing a
// breakpoint or a watch by the linear address "bl" and "wl" print; "o" silencing stops.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/zembo_process.h"

namespace {

std::string pc_session(const std::string& guest, const std::string& commands, const char* cycles = "1000")
{
    ScratchFolder folder;
    copy_guest(folder, guest);
    const ProcessRun session = run_zembo(folder, {guest + ".com", "-x", "-c", cycles}, "\n" + commands + "q\n");
    EXPECT_EQ(session.exit_status, 0);
    return session.output;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PcConsole, DisplayTakesASegmentAndWrapsWithinIt)
{
    // The guest's first bytes, then F000:FFF0 wrapping to F000:0000, the stub of INT 00.
    const std::string out = pc_session("watch_writers", "d\n0190:0100\nd\nF000:FFF8\n");
    EXPECT_TRUE(has(out, "0190:0100  BF 20 01 B9 10 00 B0 55 FC F3 AA B8 1C 25 BA 15  . .....U.....%..\n")) << out;
    EXPECT_TRUE(has(out, "F000:FFF8  ")) << out;
    EXPECT_TRUE(has(out, "F000:0008  0F FF 02 CF ")) << out;
}

TEST(PcConsole, UnassembleListsTenInstructionsAndKeepsIp)
{
    const std::string out = pc_session("watch_writers", "u\nF000:0080\nu\nF000:0040\nt\n");
    // INT 10h's stub: the service, then its IRET; IP still at 0100 before the "t".
    EXPECT_TRUE(has(out, "Adresse a desassembler :  F000:0040 0FFF10    BIOS INT 10\n F000:0043 CF        IRET\n")) << out;
    EXPECT_TRUE(has(out, " F000:0084 0FFF21    DOS INT 21\n")) << out;
    EXPECT_TRUE(has(out, "IRET\n"
                         ">0190:0100 BF2001    MOV DI,0120\n")) << out;
}

TEST(PcConsole, TheRegistersEndWithTheCountAndGuestTime)
{
    // Under -c 20, 1500 instructions are 75 ms of guest time: frame 5 (14.27 ms each).
    const std::string out = pc_session("pc_tick_copy", "c\n5DC\n", "20");
    EXPECT_TRUE(has(out, "Instructions=0 (0) Temps=0.000 ms Trame=0 Ligne=0\n")) << out;
    EXPECT_TRUE(has(out, "Instructions=5DC (1500) Temps=74.999 ms Trame=5 Ligne=")) << out;
}

TEST(PcConsole, TheX87BlockShowsTopTheTagsAndTheStateWords)
{
    // x_rings has loaded one value by its 64th instruction.
    const std::string out = pc_session("x_rings", "c\n40\n");
    EXPECT_FALSE(has(out.substr(0, out.find("Nombre d'instructions")), "x87 ")) << "not shown before the x87 is used";
    EXPECT_TRUE(has(out, "x87 SW=3800 TOP=7 C3=0 C2=0 C1=0 C0=0 exceptions=aucune\n"
                         "x87 CW=037F arrondi au plus proche, precision 64 bits, masques=IM DM ZM OM UM PM\n"
                         "ST0=9 (valide) ST1=vide ST2=vide ST3=vide ST4=vide ST5=vide ST6=vide ST7=vide\n"))
        << out;
}

// Pacing does not cut one instruction: under -c 1 (a guest millisecond per instruction)
// "t" on REP STOSB still runs its 16 iterations.
TEST(PcConsole, ATraceRunsARepWholeUnderCycles)
{
    const std::string out = pc_session("watch_writers", "c\n4\nt\n", "1");
    EXPECT_TRUE(has(out, ">0190:010B B81C25    MOV AX,251C")) << out;
    EXPECT_TRUE(has(out, "ECX=00000000 EDX=00000190 ESP=0000FFFE EBP=0000091C ESI=00000100 EDI=00000130")) << out;
}

TEST(PcConsole, BreakpointsAndWatchesAreClearedByTheirLinearAddress)
{
    const std::string out = pc_session("watch_writers", "b\n0109\nbl\nb\n01A09\nbl\nw\n0120 10\nw\n01A20\nwl\n");
    EXPECT_TRUE(has(out, "Point d'arret pose en 01A09 (0190:0109)\n")) << out;
    EXPECT_TRUE(has(out, "Point d'arret enleve en 01A09 (0190:0109)\n")) << out;
    EXPECT_TRUE(has(out, "Surveillance enlevee en 01A20 (0190:0120) a 01A2F\n")) << out;
    EXPECT_TRUE(has(out, "Aucune surveillance\n")) << out;
}

TEST(PcConsole, MessagesOffSilenceTheStops)
{
    // Off for two runs, then on again.
    const std::string out = pc_session("watch_writers", "w\n0120 10\no\ng\nw\n0000:0070 4\ng\no\nt\n");
    EXPECT_TRUE(has(out, "Messages desactives\n")) << out;
    EXPECT_FALSE(has(out, "Ecriture surveillee en")) << out;
    EXPECT_TRUE(has(out, ">0190:0109 F3AA      REP STOSB")) << "the run still stopped";
    EXPECT_TRUE(has(out, ">F000:0087 CF        IRET")) << "the second run stopped after INT 21h's write";
    EXPECT_TRUE(has(out, "Messages actives\n")) << out;
}

}  // namespace
