// The PC's services as a whole: the memory DOS hands a program, which services there
// are, the ones DOS 5 has that Zembo does not, DOS's own small functions and the
// environment.
#include <gtest/gtest.h>

#include <string>

#include "tests/dos/pc_fixture.h"

namespace {

// Each block's MCB lies one paragraph below it: the PSP at segment 0x1000 is linear 0x10000, so
// its MCB starts at 0x0FFF0. Byte 0 is 'Z' for the last MCB and 'M' for one with a successor, the
// word at 1 is the owner's PSP and the word at 3 the size in paragraphs.
TEST(PcServices, PreparedMemoryIsWhatDosGivesAComProgram)
{
    Pc pc;
    const std::uint8_t* m = pc.memory.data();
    EXPECT_EQ(load_word(m, 0x21 * 4 + 2), 0xF000);                    // the vector table
    EXPECT_EQ(load_word(m, bda::KEYBOARD_HEAD), 0x1E);                // the data area
    // PSP offset 0x0A holds a copy of the INT 22h vector, so the table must be filled before the
    // PSP is built; otherwise the copy would keep what the table held earlier.
    EXPECT_EQ(load_word(m, 0x10000 + 0x0A), load_word(m, 0x22 * 4));  // the PSP, after the table
    EXPECT_EQ(m[0x0FFF0], 'Z');                                       // the program's MCB
    EXPECT_EQ(load_word(m, 0x0FFF1), 0x1000);
    // The environment's block comes first in the chain, owned by the program.
    EXPECT_EQ(pc.services.arena.first_block, 0x0FEF);
    EXPECT_EQ(m[0x0FEF0], 'M');
    EXPECT_EQ(load_word(m, 0x0FEF1), 0x1000);
    EXPECT_EQ(load_word(m, 0x0FEF3), ENVIRONMENT_PARAGRAPHS);
}

TEST(PcServices, TheEnvironmentNamesTheShellThePathAndTheProgram)
{
    for (const bool sound_blaster : {false, true}) {
        Pc pc({}, DosStart{dos_program_path("some/folder/intro.com"), sound_blaster});
        // The word at PSP offset 0x2C is the environment's segment, one paragraph above its MCB at
        // 0x0FEF.
        const std::uint16_t segment = load_word(pc.memory.data(), linear_address(TEST_PSP, 0x2C));
        EXPECT_EQ(segment, 0x0FF0);
        const auto at = pc.memory.begin() + linear_address(segment, 0);
        const std::string block(at, at + ENVIRONMENT_PARAGRAPHS * 16);
        // The explicit lengths keep the NULs inside the literals, where a plain conversion would
        // stop at the first. An empty string ends the variables; the word 1 and the program's path
        // follow, with the host folders gone.
        const std::string expected = std::string("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0", 32) +
                                     (sound_blaster ? std::string("BLASTER=A220 I7 D1 T3\0", 22) : "") +
                                     std::string("\0\1\0C:\\INTRO.COM\0", 16);
        EXPECT_EQ(block.substr(0, expected.size()), expected) << sound_blaster;
        // The program may still shrink its block and allocate after it.
        ServiceRegisters regs = Pc::dos_registers();
        regs.es = TEST_PSP;
        // 0x1000 paragraphs from 0x1000 end at 0x2000. The new MCB takes that paragraph, so the
        // next block starts at 0x2001, which is TEST_PSP + 0x1001.
        regs.bx = 0x1000;
        EXPECT_FALSE(pc.dos(0x4A00, regs).cf);
        regs.bx = 0x10;
        regs = pc.dos(0x4800, regs);
        EXPECT_FALSE(regs.cf);
        EXPECT_EQ(regs.ax, TEST_PSP + 0x1001);
    }
}

TEST(PcServices, TimerTicksCountTheDayAndMoveTheDateOn)
{
    Pc pc;
    pc.services.bios.date = {1999, 12, 31};
    // Two ticks before midnight: the first INT 08h reaches the day's last tick, the second wraps
    // the count to 0 and moves the date on.
    bda_set_tick_count(pc.memory.data(), bda::TICKS_PER_DAY - 2);
    ServiceRegisters regs;
    pc.call(0x08, regs);
    // AX is loaded again before each read, because INT 1Ah returns the midnight flag in AL of the
    // same registers.
    regs.ax = 0x0000;
    pc.call(0x1A, regs);
    EXPECT_EQ(std::uint32_t{regs.cx} << 16 | regs.dx, bda::TICKS_PER_DAY - 1);
    EXPECT_EQ(regs.al(), 0);
    pc.call(0x08, regs);
    regs.ax = 0x0000;
    pc.call(0x1A, regs);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 0);
    EXPECT_EQ(regs.al(), 1);  // midnight passed
    regs.ax = 0x0000;
    pc.call(0x1A, regs);
    EXPECT_EQ(regs.al(), 0);  // and reading cleared it
    regs = pc.dos(0x2A00);
    EXPECT_EQ(regs.cx, 2000);
    EXPECT_EQ(regs.dx, 0x0101);
    EXPECT_EQ(regs.al(), 6);  // a Saturday
}

TEST(PcServices, DosDateAndTimeFollowTheBiosClock)
{
    struct Case {
        std::uint32_t ticks;
        std::uint16_t cx, dx;  // CH hours, CL minutes, DH seconds, DL hundredths
    };
    // A tick lasts about 54.925 ms and hundredths are cut off, not rounded: the day's last tick
    // falls at 86,399.798 s and gives 79.
    const Case cases[] = {
        {0, 0x0000, 0x0000},
        {1, 0x0000, 0x0005},                       // 54.9 ms
        {65544, 0x0100, 0x0003},                   // 1:00:00.03
        {bda::TICKS_PER_DAY - 1, 0x173B, 0x3B4F},  // 23:59:59.79, the last tick of the day
    };
    for (const Case& c : cases) {
        Pc pc;
        bda_set_tick_count(pc.memory.data(), c.ticks);
        const ServiceRegisters regs = pc.dos(0x2C00);
        EXPECT_EQ(regs.cx, c.cx) << c.ticks;
        EXPECT_EQ(regs.dx, c.dx) << c.ticks;
    }
    Pc pc;
    ServiceRegisters regs;
    regs.cx = 0x0C22;  // 12:34:56.78
    regs.dx = 0x384E;
    EXPECT_EQ(pc.dos(0x2D00, regs).al(), 0);
    EXPECT_EQ(pc.dos(0x2C00).cx, 0x0C22);
    // Only the seconds are compared: the clock counts in steps of about 55 ms, so the 78
    // hundredths need not come back as they were set.
    EXPECT_EQ(pc.dos(0x2C00).dx >> 8, 0x38);
    regs.cx = 0x1800;  // 24:00
    EXPECT_EQ(pc.dos(0x2D00, regs).al(), 0xFF);
    regs.cx = 2024;
    regs.dx = 0x021D;  // 29 February 2024
    EXPECT_EQ(pc.dos(0x2B00, regs).al(), 0);
    regs.cx = 2023;  // no 29 February
    EXPECT_EQ(pc.dos(0x2B00, regs).al(), 0xFF);
    // The refused date changed nothing, so 29 February 2024 is still there. AL counts weekdays
    // from Sunday as 0.
    regs = pc.dos(0x2A00);
    EXPECT_EQ(regs.cx, 2024);
    EXPECT_EQ(regs.dx, 0x021D);
    EXPECT_EQ(regs.al(), 4);  // a Thursday
}

TEST(PcServices, DosSetsAndGetsVectorsTheDtaThePspAndTheDrive)
{
    Pc pc;
    ServiceRegisters regs;
    regs.ds = 0x1234;
    regs.dx = 0x5678;
    pc.dos(0x251C, regs);
    // AL is the vector's number in both calls. Fresh registers go in, so the address in ES:BX can
    // only come from the service.
    regs = pc.dos(0x351C, {});
    EXPECT_EQ(regs.es, 0x1234);
    EXPECT_EQ(regs.bx, 0x5678);

    regs = pc.dos(0x2F00, {});
    // The DTA starts in the PSP itself, at offset 0x80, until function 1Ah moves it.
    EXPECT_EQ(regs.es, TEST_PSP);
    EXPECT_EQ(regs.bx, 0x0080);
    regs.ds = 0x3000;
    regs.dx = 0x0040;
    pc.dos(0x1A00, regs);
    regs = pc.dos(0x2F00, {});
    EXPECT_EQ(regs.es, 0x3000);
    EXPECT_EQ(regs.bx, 0x0040);

    EXPECT_EQ(pc.dos(0x6200, {}).bx, TEST_PSP);
    regs.bx = 0x4321;
    pc.dos(0x5000, regs);
    EXPECT_EQ(pc.dos(0x5100, {}).bx, 0x4321);

    // Functions 19h and 0Eh count drives from A as 0. Function 0Eh returns the number of drives,
    // 3, even when it leaves the current drive as it was.
    EXPECT_EQ(pc.dos(0x1900, {}).al(), 2);  // C:
    regs.dx = 0;                             // A: cannot be selected
    EXPECT_EQ(pc.dos(0x0E00, regs).al(), 3);
    EXPECT_EQ(pc.dos(0x1900, {}).al(), 2);

    regs = {};
    regs.bx = 1;
    EXPECT_TRUE(pc.dos(0x4800, regs).cf);  // the .COM program holds all memory
}

TEST(PcServices, DosVersionAndBreakFlag)
{
    Pc pc;
    ServiceRegisters regs = pc.dos(0x3000, {});
    // AL is the major version and AH the minor, so 0x0005 is 5.0. BH depends on the AL passed in:
    // the OEM number for 0, the version flag for 1.
    EXPECT_EQ(regs.ax, 0x0005);
    EXPECT_EQ(regs.bh(), 0xFF);
    EXPECT_EQ(pc.dos(0x3001, {}).bh(), 0x00);
    regs = pc.dos(0x3306, {});
    EXPECT_EQ(regs.bx, 0x0005);
    // Function 3305h counts drives from A as 1, so C: is 3 here but 2 in function 19h.
    EXPECT_EQ(pc.dos(0x3305, {}).dx & 0xFF, 3);  // booted from C:
    EXPECT_EQ(pc.dos(0x3300, {}).dx & 0xFF, 0);
    regs.dx = 1;
    pc.dos(0x3301, regs);
    EXPECT_EQ(pc.dos(0x3300, {}).dx & 0xFF, 1);
    EXPECT_EQ(pc.dos(0x33AA, {}).al(), 0xFF);
}

TEST(PcServices, ProgramEndsThroughInt20AndDosFunctionsZeroAnd4C)
{
    Pc pc;
    ServiceRegisters regs;
    EXPECT_EQ(pc.call(0x20, regs), ServiceOutcome::end_program);
    // 0x4C07 must come last: the return code checked after the loop is that of the latest call.
    for (const std::uint16_t ax : {0x0000, 0x4C00, 0x4C07}) {
        regs.ax = ax;
        EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::end_program) << ax;
    }
    EXPECT_EQ(pc.services.process.return_code, 7);
}

TEST(PcServices, FunctionsDos5HasAndZemboDoesNotFailAndAreCounted)
{
    Pc pc;
    // 0x4B00 stands twice so that its counter must reach 2, which a mere flag would not. AX = 1
    // with carry set is DOS's error for an invalid function.
    for (const std::uint16_t ax : {0x3B00, 0x4B00, 0x4B00, 0x6C00}) {
        ServiceRegisters regs;
        regs.ax = ax;
        regs.bx = 0x1234;
        EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::done) << ax;
        EXPECT_TRUE(regs.cf) << ax;
        EXPECT_EQ(regs.ax, 1) << ax;
        EXPECT_EQ(regs.bx, 0x1234) << ax;
    }
    // Functions DOS 5 does not have: AL = 0, nothing else changed, nothing counted.
    for (const std::uint16_t ax : {0x1855, 0x6155, 0x6D55, 0x7155, 0xFF55}) {
        ServiceRegisters regs;
        regs.ax = ax;
        regs.bx = 0x1234;
        EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::done) << ax;
        EXPECT_FALSE(regs.cf) << ax;
        // The calls go in with AL = 0x55, so that clearing AL shows: 0x1855 comes back as 0x1800.
        EXPECT_EQ(regs.ax, ax & 0xFF00) << ax;
        EXPECT_EQ(regs.bx, 0x1234) << ax;
    }
    // All 256 counters are checked, so a call counted under another function's number fails too.
    for (unsigned ah = 0; ah < 256; ++ah) {
        const std::uint64_t expected = ah == 0x4B ? 2 : (ah == 0x3B || ah == 0x6C ? 1 : 0);
        EXPECT_EQ(pc.services.dos_calls_refused[ah], expected) << ah;
    }
}

TEST(PcServices, TheMultiplexAnswersNotInstalledAndUnknownServicesAreUnsupported)
{
    Pc pc;
    // Not installed means AX comes back unchanged: a DPMI host would answer 0x1687 with AX = 0, an
    // XMS driver 0x4300 with AL = 0x80.
    for (const std::uint16_t ax : {0x1687, 0x4300, 0x1600}) {  // DPMI, XMS, Windows
        ServiceRegisters regs;
        regs.ax = ax;
        EXPECT_EQ(pc.call(0x2F, regs), ServiceOutcome::done);
        EXPECT_EQ(regs.ax, ax) << "not installed";
    }
    ServiceRegisters regs;
    for (const std::uint8_t service : {0x00, 0x13, 0x17, 0x60})
        EXPECT_EQ(pc.call(service, regs), ServiceOutcome::unsupported) << int{service};
    // These three are hooks a program may take over, so calling one that nobody took still counts
    // as done.
    for (const std::uint8_t service : {0x1C, 0x23, 0x28})
        EXPECT_EQ(pc.call(service, regs), ServiceOutcome::done) << int{service};
}

TEST(PcServices, AServicesWorkMovesTheGuestClockOnAndBringsTimedEventsCloser)
{
    Pc pc;
    const std::uint64_t tick_due = *pc.board.next_event_tick();  // the timer's first tick
    ServiceRegisters regs;
    regs.ax = 0x1012;  // CX of the DAC's entries from ES:DX, three bytes each
    regs.cx = 0x100;
    regs.es = 0x1000;
    ASSERT_EQ(pc.call(0x10, regs), ServiceOutcome::done);
    // The clock moves one PIT tick for each byte copied: 256 entries of three bytes are 0x300
    // ticks.
    EXPECT_EQ(pc.clock.now(), 0x300u);
    // The wait is converted from PIT ticks to instructions: 1000 a millisecond, as the fixture
    // sets it, is 1000 * 1000 a second.
    EXPECT_EQ(pc.clock.instructions_at(tick_due), scale_up(tick_due - 0x300, 1000 * 1000, PIT_HZ));
    regs.ax = 0x1017;
    regs.cx = 0xFFFF;  // 65,535 entries: longer than the time to the tick
    pc.call(0x10, regs);
    // The clock now stands at 768 + 196,605 = 197,373, past the timer's tick. The instructions
    // left must then be 0, not an unsigned difference that wrapped round.
    EXPECT_EQ(pc.clock.now(), 0x300u + 0xFFFFu * 3);
    EXPECT_EQ(pc.clock.instructions_at(tick_due), 0u) << "due at once";
}

}  // namespace
