// DOS's console: output through the BIOS teletype onto the guest's screen, input from
// the BIOS keyboard buffer, and the waits when no key is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "tests/dos/pc_fixture.h"

namespace {

// A PC in mode 0x13, where the teletype draws and moves the cursor.
struct GraphicsPc : Pc {
    GraphicsPc()
    {
        ServiceRegisters regs;
        regs.ax = 0x0013;
        call(0x10, regs);
    }
    // The cursor is one word with the column in the low byte and the row in the high one: 0x0109
    // is column 9 of row 1.
    std::uint8_t column() const { return static_cast<std::uint8_t>(cursor()); }
    std::uint8_t row() const { return static_cast<std::uint8_t>(cursor() >> 8); }
    bool screen_drawn() const
    {
        // Mode 0x13 is 320 by 200 dots of one byte each, 64000 bytes from 0xA0000; a byte other
        // than 0 there means a character has left dots.
        return std::any_of(memory.begin() + 0xA0000, memory.begin() + 0xA0000 + 64000, [](std::uint8_t b) { return b != 0; });
    }
};

TEST(DosConsole, OutputFunctionsDrawOnTheGuestScreenThroughTheTeletype)
{
    struct Case {
        const char* name;
        std::uint16_t ax;
        std::string text;  // at DS:DX for 09h and 40h; DL for 02h, 06h and INT 29h
        std::uint16_t bx = 1;
        std::string printed;
        std::uint8_t column, row;
    };
    const Case cases[] = {
        {"09h up to the dollar", 0x0900, "Hi$not this", 1, "Hi", 2, 0},
        {"02h one character", 0x0200, "Z", 1, "Z", 1, 0},
        {"06h output", 0x0600, "Q", 1, "Q", 1, 0},
        {"40h standard output", 0x4000, "abc", 1, "abc", 3, 0},
        {"40h standard error", 0x4000, "de", 2, "de", 2, 0},
        {"TAB to the next eighth column", 0x0900, "ab\tc$", 1, "ab      c", 9, 0},
        {"CR LF", 0x0900, "ab\r\nc$", 1, "ab\r\nc", 1, 1},
        {"BS one back, BEL nothing", 0x0900, "ab\b\a$", 1, "ab\b\a", 1, 0},
    };
    for (const Case& c : cases) {
        GraphicsPc pc;
        pc.put_text(c.text);
        ServiceRegisters regs = Pc::dos_registers();
        regs.bx = c.bx;
        regs.cx = static_cast<std::uint16_t>(c.text.size());
        // 02h and 06h take the character itself in DL; for 09h and 40h DX is offset 0, where
        // put_text has laid the string. The length in CX matters to 40h and is ignored by the
        // others.
        regs.dx = (c.ax >> 8) == 0x02 || (c.ax >> 8) == 0x06 ? static_cast<std::uint8_t>(c.text[0]) : 0;
        regs = pc.dos(c.ax, regs);
        EXPECT_EQ(pc.last_outcome, ServiceOutcome::done) << c.name;
        EXPECT_EQ(pc.services.console.printed, c.printed) << c.name;
        EXPECT_EQ(pc.column(), c.column) << c.name;
        EXPECT_EQ(pc.row(), c.row) << c.name;
        EXPECT_TRUE(pc.screen_drawn()) << c.name;
    }
    GraphicsPc pc;
    ServiceRegisters regs;
    regs.ax = 'X';
    EXPECT_EQ(pc.call(0x29, regs), ServiceOutcome::done);
    EXPECT_EQ(pc.services.console.printed, "X");
    EXPECT_EQ(pc.column(), 1);
}

// A long print is made in bounded calls, as the CPU makes them again while their
// outcome is more; each character takes its guest time.
TEST(DosConsole, LongPrintsGoOnOverCallsAndTakeGuestTimeForEachCharacter)
{
    // Hands the registers of one call to the next, as a repeated INT would find them, until the
    // outcome is no longer more. The limit of 1000 calls turns a print that never ends into a
    // failed count instead of a hang.
    const auto print_whole = [](Pc& pc, std::uint16_t ax, ServiceRegisters regs) {
        int calls = 0;
        do {
            regs = pc.dos(ax, regs);
            ++calls;
        } while (pc.last_outcome == ServiceOutcome::more && calls < 1000);
        return std::pair{calls, regs};
    };
    Pc pc;
    pc.put_text(std::string(1000, 'x') + "$");
    ServiceRegisters regs = Pc::dos_registers();
    regs.ax = 0x0900;
    regs = pc.dos(0x0900, regs);
    EXPECT_EQ(pc.last_outcome, ServiceOutcome::more);
    EXPECT_EQ(regs.ax, 0x0900) << "nothing returned before the end";
    EXPECT_EQ(pc.services.console.printed.size(), CONSOLE_CHARACTERS_PER_CALL);
    // 1000 characters take four calls: the one above, which returns with AX untouched, and these
    // three.
    const auto [calls, last] = print_whole(pc, 0x0900, regs);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(last.al(), '$');
    EXPECT_EQ(pc.clock.now(), 1000 * CONSOLE_CHARACTER_TICKS);

    // A string with no dollar stops at the end of its segment.
    std::fill_n(pc.memory.begin() + linear_address(TEXT_SEGMENT, 0), 0x10000, std::uint8_t{'y'});
    EXPECT_EQ(print_whole(pc, 0x0900, Pc::dos_registers()).first, 0x10000 / CONSOLE_CHARACTERS_PER_CALL);
    // The clock still holds the first string's 1000 characters, so both prints add up here.
    EXPECT_EQ(pc.clock.now(), (1000 + 0x10000) * CONSOLE_CHARACTER_TICKS);
    // Far more than 4096 characters have gone out by now; the record of printed text has to stay
    // bounded however long a guest prints.
    EXPECT_LE(pc.services.console.printed.size(), 4096u);

    // Handle output likewise.
    regs = Pc::dos_registers();
    regs.bx = 1;
    regs.cx = 600;
    pc.services.console.printed.clear();
    const auto [write_calls, written] = print_whole(pc, 0x4000, regs);
    EXPECT_EQ(write_calls, 3);
    EXPECT_FALSE(written.cf);
    // AX gives the count for the whole write, 600, not that of its last call.
    EXPECT_EQ(written.ax, 600);
    EXPECT_EQ(pc.services.console.printed.size(), 600u);
}

TEST(DosConsole, CharacterInputEchoesAsEachFunctionDoes)
{
    GraphicsPc pc;
    // A typed word has the scan code in its high byte and the character in its low one; the plain
    // letters here carry scan code 0.
    pc.type({'a', 'b', 'c', 0x3B00 /* F1: 0, then its scan code */});
    ServiceRegisters regs = pc.dos(0x0100);
    EXPECT_EQ(regs.al(), 'a');
    EXPECT_EQ(pc.services.console.printed, "a");
    EXPECT_EQ(pc.dos(0x0700).al(), 'b');
    EXPECT_EQ(pc.dos(0x0B00).al(), 0xFF);
    EXPECT_EQ(pc.dos(0x0800).al(), 'c');
    // F1 has no character, so it takes two reads: 0 first, then 0x3B. Between them the status must
    // report input though no further key was typed, or a program that polls would miss the second
    // half.
    EXPECT_EQ(pc.dos(0x0700).al(), 0x00);
    EXPECT_EQ(pc.dos(0x0B00).al(), 0xFF) << "the scan code is still to come";
    EXPECT_EQ(pc.dos(0x0700).al(), 0x3B);
    EXPECT_EQ(pc.services.console.printed, "a");
    EXPECT_EQ(pc.dos(0x0B00).al(), 0x00);
}

TEST(DosConsole, DirectInputNeverWaitsAndReportsThroughZf)
{
    Pc pc;
    ServiceRegisters regs = Pc::dos_registers();
    regs.dx = 0x00FF;
    regs = pc.dos(0x0600, regs);
    EXPECT_EQ(pc.last_outcome, ServiceOutcome::done);
    EXPECT_TRUE(regs.zf);
    EXPECT_EQ(regs.al(), 0);
    pc.type({0x011B});  // Escape
    // Set beforehand, so that the check after the call shows ZF was cleared and not just left
    // alone.
    regs.zf = true;
    regs = pc.dos(0x0600, regs);
    EXPECT_FALSE(regs.zf);
    EXPECT_EQ(regs.al(), 0x1B);
    EXPECT_TRUE(pc.services.console.printed.empty());
}

TEST(DosConsole, InputWithoutAKeyWaitsAsTheBiosDoesAndThenCompletes)
{
    for (const std::uint16_t ax : {0x0100, 0x0700, 0x0800, 0x0C07, 0x0C01}) {
        Pc pc;
        pc.dos(ax);
        EXPECT_EQ(pc.last_outcome, ServiceOutcome::wait) << ax;
        EXPECT_TRUE(pc.services.awaiting_key) << ax;
        pc.type({'k'});
        // The same call made again stands for the CPU repeating the INT. For 0x0C07 and 0x0C01 it
        // must go on without a second flush, or the key would be thrown away.
        const ServiceRegisters regs = pc.dos(ax);
        EXPECT_EQ(pc.last_outcome, ServiceOutcome::done) << ax << ": the key that came during the wait is kept";
        EXPECT_EQ(regs.al(), 'k') << ax;
        EXPECT_FALSE(pc.services.awaiting_key) << ax;
    }
    Pc pc;
    ServiceRegisters regs;
    regs.ax = 0x1000;
    EXPECT_EQ(pc.call(0x16, regs), ServiceOutcome::wait);
    EXPECT_TRUE(pc.services.awaiting_key) << "the BIOS's read too";
    regs.ax = 0x8600;
    regs.dx = 0xFFFF;
    EXPECT_EQ(pc.call(0x15, regs), ServiceOutcome::wait);
    EXPECT_FALSE(pc.services.awaiting_key) << "a timed wait ends by itself";
}

TEST(DosConsole, FlushEmptiesTheBufferBeforeItsInputFunction)
{
    Pc pc;
    pc.type({'o', 'l', 'd'});
    // Without the flush 08h would return 'o' at once; the wait shows that the old keys are gone.
    pc.dos(0x0C08);
    EXPECT_EQ(pc.last_outcome, ServiceOutcome::wait);
    EXPECT_EQ(pc.dos(0x0B00).al(), 0x00);
    ServiceRegisters regs = Pc::dos_registers();
    regs.dx = 0x00FF;
    pc.type({'n'});
    regs = pc.dos(0x0C06, regs);
    EXPECT_EQ(regs.al(), 'n') << "a new call flushes again, but the waiting one does not";
}

TEST(DosConsole, BufferedInputEditsALineUntilEnter)
{
    GraphicsPc pc;
    pc.memory[linear_address(TEXT_SEGMENT, 0)] = 5;  // four characters and the CR
    pc.type({'a', 'b', 0x0E08 /* BS */, 'c', 'd', 'e', 'f' /* one too many: the bell */});
    // This call takes all seven keys and then waits; the line so far, "acde", has to survive until
    // the call is made again for Enter.
    ServiceRegisters regs = pc.dos(0x0A00);
    EXPECT_EQ(pc.last_outcome, ServiceOutcome::wait);
    pc.type({0x1C0D});
    regs = pc.dos(0x0A00);
    EXPECT_EQ(pc.last_outcome, ServiceOutcome::done);
    // The count of 4 leaves out the CR, which is stored all the same. The literal is split because
    // the hex escape would swallow the 'a' after it.
    EXPECT_EQ(pc.text_at(0, 7), std::string("\x05\x04" "acde\r", 7));
    // A backspace is echoed as back, blank, back, which wipes the 'b' from the screen; the refused
    // 'f' gives a bell in place of its echo.
    EXPECT_EQ(pc.services.console.printed, "ab\b \bcde\a\r");
    EXPECT_EQ(pc.column(), 0);
}

TEST(DosConsole, StandardInputReadsATypedLineInPieces)
{
    Pc pc;
    pc.type({'h', 'i', 0x1C0D});
    ServiceRegisters regs = Pc::dos_registers();
    regs.bx = 0;
    // Enter ends the line as CR LF, so "hi" makes four bytes: three fit in this read and the LF is
    // kept for the next.
    regs.cx = 3;
    regs = pc.dos(0x3F00, regs);
    EXPECT_FALSE(regs.cf);
    EXPECT_EQ(regs.ax, 3);
    EXPECT_EQ(pc.text_at(0, 3), "hi\r");
    regs.dx = 0x10;
    regs = pc.dos(0x3F00, regs);
    EXPECT_EQ(regs.ax, 1);
    EXPECT_EQ(pc.text_at(0x10, 1), "\n");
    EXPECT_EQ(pc.services.console.printed, "hi\r\n");
    pc.dos(0x3F00, regs);
    EXPECT_EQ(pc.last_outcome, ServiceOutcome::wait) << "the next read waits for the next line";
}

}  // namespace
