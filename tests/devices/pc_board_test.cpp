#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bios/bios_data_area.h"
#include "devices/guest_bytes.h"
#include "devices/key_slot.h"
#include "devices/pc_board.h"
#include "bios/video_bios.h"
#include "dos/pc_services.h"
#include "devices/vga_adapter.h"

namespace {

// A PC (-x) at 1000 instructions per guest millisecond.
struct Pc {
    GuestClock clock;
    PcBoard board{clock};
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(GUEST_MEMORY_BYTES);
    PcServices services{board, memory.data(), {}};
    Pc()
    {
        clock.use_instruction_count(1000);
        services.arena = prepare_dos_memory(memory.data(), 0x1000);
        video_bios_start(memory.data(), board.vga());
        clear_queued_scan_codes();
    }
    void at(std::uint64_t instructions) { clock.set_instructions(instructions); }
    ServiceOutcome call(std::uint8_t service, ServiceRegisters& regs) { return host_service(services, service, regs); }
};

TEST(PcBoard, TimerProgrammedThroughPortsRaisesIrq0OnTime)
{
    Pc pc;
    pc.board.io_write(0x21, 0xFE);  // only the timer
    pc.board.io_write(0x43, 0x34);
    pc.board.io_write(0x40, 0xA9);  // 1193: a 1 ms period
    pc.board.io_write(0x40, 0x04);
    EXPECT_EQ(pc.board.next_event_tick(), 1193u);
    EXPECT_EQ(pc.clock.instructions_at(*pc.board.next_event_tick()), 1000u);
    pc.at(999);
    EXPECT_EQ(pc.board.pending_interrupt(), std::nullopt);
    pc.at(1000);
    EXPECT_EQ(pc.board.pending_interrupt(), 0x08);
    EXPECT_EQ(pc.board.acknowledge_interrupt(), 0x08);
    pc.at(2000);
    EXPECT_EQ(pc.board.pending_interrupt(), std::nullopt);  // IRQ0 still in service
    pc.board.io_write(0x20, 0x20);
    EXPECT_EQ(pc.board.pending_interrupt(), 0x08);
}

TEST(PcBoard, KeyBytesFedToTheControllerBecomeIrq1OneByOne)
{
    Pc pc;
    pc.board.keyboard().feed(0x1E);
    pc.board.keyboard().feed(0x9E);
    EXPECT_EQ(pc.board.pending_interrupt(), 0x09);
    EXPECT_EQ(pc.board.io_read(0x64) & 1, 1);
    pc.board.acknowledge_interrupt();

    // The stub's service reads the byte into the BIOS buffer; the stub sends the EOI.
    ServiceRegisters regs;
    EXPECT_EQ(pc.call(0x09, regs), ServiceOutcome::done);
    pc.board.io_write(0x20, 0x20);
    EXPECT_EQ(pc.board.pending_interrupt(), 0x09);  // the break code
    pc.board.acknowledge_interrupt();
    pc.call(0x09, regs);
    pc.board.io_write(0x20, 0x20);
    EXPECT_EQ(pc.board.pending_interrupt(), std::nullopt);

    regs.ax = 0x0000;
    EXPECT_EQ(pc.call(0x16, regs), ServiceOutcome::done);
    EXPECT_EQ(regs.ax, 0x1E61);
}

// Frame 0's retrace spans instructions 13093-13156 at this speed (mode 3: 900 dots a
// line at 28.322 MHz, 449 lines, the retrace on lines 412 and 413).
TEST(PcBoard, ARetraceMissedBetweenTwoReadsIsMissed)
{
    Pc pc;
    const auto retrace = [&](std::uint64_t instructions) {
        pc.at(instructions);
        return (pc.board.io_read(0x3DA) & 0x08) != 0;
    };
    EXPECT_FALSE(retrace(13000));
    EXPECT_FALSE(retrace(13200));  // it came and went since the last read: no latch
    EXPECT_TRUE(retrace(13093 + 14268 + 10));  // frame 1's, while it lasts
    EXPECT_TRUE(retrace(13093 + 14268 + 20));
    EXPECT_FALSE(retrace(13093 + 14268 + 500));
}

TEST(PcBoard, PortsOfTheSubsetMachineStillServeTheDacAndTheRestFloats)
{
    Pc pc;
    pc.board.io_write(0x3C8, 7);
    for (const std::uint8_t component : {1, 2, 3})
        pc.board.io_write(0x3C9, component);
    pc.board.io_write(0x3C7, 7);
    EXPECT_EQ(pc.board.io_read(0x3C9), 1);
    EXPECT_EQ(pc.board.io_read(0x378), 0xFF);
    adapter_reset();
}

TEST(PcBoard, StatusPortsFollowGuestTime)
{
    Pc pc;
    pc.at(13093);  // the first instruction in frame 0's retrace
    EXPECT_EQ(pc.board.io_read(0x3DA), 0x09);
    pc.at(0);
    EXPECT_EQ(pc.board.io_read(0x3DA), 0x00);
    // Port B's refresh bit toggles every 18 ticks: 15.08 instructions here.
    pc.board.io_write(0x61, 0x03);
    EXPECT_EQ(pc.board.io_read(0x61) & 0x13, 0x03);
    pc.at(16);  // tick 19
    EXPECT_EQ(pc.board.io_read(0x61) & 0x13, 0x13);
    // Bit 5 is channel 2's output: mode 3 with count 100 is high for ticks 0-49.
    pc.at(0);
    pc.board.io_write(0x43, 0xB6);
    pc.board.io_write(0x42, 100);
    pc.board.io_write(0x42, 0);
    pc.at(41);  // tick 48
    EXPECT_EQ(pc.board.io_read(0x61) & 0x20, 0x20);
    pc.at(43);  // tick 51
    EXPECT_EQ(pc.board.io_read(0x61) & 0x20, 0x00);
}

TEST(PcServices, PreparedMemoryIsWhatDosGivesAComProgram)
{
    Pc pc;
    const std::uint8_t* m = pc.memory.data();
    EXPECT_EQ(load_word(m, 0x21 * 4 + 2), 0xF000);                      // the vector table
    EXPECT_EQ(load_word(m, bda::KEYBOARD_HEAD), 0x1E);                  // the data area
    EXPECT_EQ(load_word(m, 0x10000 + 0x0A), load_word(m, 0x22 * 4));    // the PSP, after the table
    EXPECT_EQ(m[0x0FFF0], 'Z');                                         // the program's MCB
    EXPECT_EQ(load_word(m, 0x0FFF1), 0x1000);
    EXPECT_EQ(pc.services.arena.first_block, 0x0FFF);
}

TEST(PcServices, TimerTicksCountTheDayAndInt1aReadsThem)
{
    Pc pc;
    bda_set_tick_count(pc.memory.data(), bda::TICKS_PER_DAY - 2);
    ServiceRegisters regs;
    pc.call(0x08, regs);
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
}

TEST(PcServices, DosSetsAndGetsVectorsAndManagesMemory)
{
    Pc pc;
    ServiceRegisters regs;
    regs.ax = 0x251C;
    regs.ds = 0x1234;
    regs.dx = 0x5678;
    EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::done);
    regs = {};
    regs.ax = 0x351C;
    pc.call(0x21, regs);
    EXPECT_EQ(regs.es, 0x1234);
    EXPECT_EQ(regs.bx, 0x5678);

    regs = {};
    regs.ax = 0x4800;
    regs.bx = 1;
    pc.call(0x21, regs);
    EXPECT_TRUE(regs.cf);  // the .COM program holds all memory
}

// What the DOS output functions print, from a console file of their own.
struct ConsoleCapture {
    std::FILE* file = std::tmpfile();
    ~ConsoleCapture() { std::fclose(file); }
    std::string text() const
    {
        std::fflush(file);
        std::rewind(file);
        std::string all;
        for (int c; (c = std::fgetc(file)) != EOF;)
            all += static_cast<char>(c);
        return all;
    }
};

TEST(PcServices, DosPrintsCharactersDollarStringsAndHandlesOneAndTwo)
{
    Pc pc;
    ConsoleCapture console;
    pc.services.console = console.file;
    const char text[] = "Bonjour$ignored";
    std::copy(std::begin(text), std::end(text), pc.memory.begin() + 0x20000 + 0x10);
    ServiceRegisters regs;
    regs.ax = 0x0200;
    regs.dx = '>';
    EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::done);
    EXPECT_EQ(regs.al(), '>');
    regs = {};
    regs.ax = 0x0900;
    regs.ds = 0x2000;
    regs.dx = 0x0010;
    EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::done);
    for (const std::uint16_t handle : {1, 2}) {
        regs = {};
        regs.ax = 0x4000;
        regs.bx = handle;
        regs.cx = 3;
        regs.ds = 0x2001;  // the same bytes: DS:DX is a segmented address
        regs.dx = 0x0000;
        EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::done);
        EXPECT_FALSE(regs.cf);
        EXPECT_EQ(regs.ax, 3);
    }
    EXPECT_EQ(console.text(), ">BonjourBonBon");

    regs = {};
    regs.ax = 0x4000;
    regs.bx = 5;  // no file is open
    regs.cx = 3;
    pc.call(0x21, regs);
    EXPECT_TRUE(regs.cf);
    EXPECT_EQ(regs.ax, 6);
    EXPECT_EQ(console.text(), ">BonjourBonBon");
}

TEST(PcServices, DosTimeFollowsTheBiosTickCount)
{
    struct Case {
        std::uint32_t ticks;
        std::uint16_t cx, dx;  // CH hours, CL minutes, DH seconds, DL hundredths
    };
    const Case cases[] = {
        {0, 0x0000, 0x0000},
        {1, 0x0000, 0x0005},                  // 54.9 ms
        {65544, 0x0100, 0x0003},                   // 1:00:00.03
        {bda::TICKS_PER_DAY - 1, 0x173B, 0x3B4F},  // 23:59:59.79, the last tick of the day
    };
    for (const Case& c : cases) {
        Pc pc;
        bda_set_tick_count(pc.memory.data(), c.ticks);
        ServiceRegisters regs;
        regs.ax = 0x2C00;
        EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::done);
        EXPECT_EQ(regs.cx, c.cx) << c.ticks;
        EXPECT_EQ(regs.dx, c.dx) << c.ticks;
    }
}

TEST(PcServices, ProgramEndsThroughInt20AndDosFunctionsZeroAnd4C)
{
    Pc pc;
    ServiceRegisters regs;
    EXPECT_EQ(pc.call(0x20, regs), ServiceOutcome::end_program);
    for (const std::uint16_t ax : {0x0000, 0x4C00, 0x4C07}) {
        regs.ax = ax;
        EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::end_program) << ax;
    }
}

TEST(PcServices, OtherDosFunctionsFailWithInvalidFunctionAndAreCounted)
{
    Pc pc;
    for (const std::uint16_t ax : {0x3D00, 0x3D02, 0x0100, 0x6C00}) {
        ServiceRegisters regs;
        regs.ax = ax;
        regs.bx = 0x1234;
        EXPECT_EQ(pc.call(0x21, regs), ServiceOutcome::done) << ax;
        EXPECT_TRUE(regs.cf) << ax;
        EXPECT_EQ(regs.ax, 1) << ax;
        EXPECT_EQ(regs.bx, 0x1234) << ax;
    }
    for (unsigned ah = 0; ah < 256; ++ah) {
        const std::uint64_t expected = ah == 0x3D ? 2 : (ah == 0x01 || ah == 0x6C ? 1 : 0);
        EXPECT_EQ(pc.services.dos_calls_refused[ah], expected) << ah;
    }
}

TEST(PcServices, UnknownServicesAreUnsupported)
{
    Pc pc;
    ServiceRegisters regs;
    for (const std::uint8_t service : {0x00, 0x13, 0x15, 0x60})
        EXPECT_EQ(pc.call(service, regs), ServiceOutcome::unsupported) << int{service};
    for (const std::uint8_t service : {0x1C, 0x28, 0x2F})
        EXPECT_EQ(pc.call(service, regs), ServiceOutcome::done) << int{service};
}

TEST(VideoBios, ModeAndCursorLiveInTheDataArea)
{
    Pc pc;
    ServiceRegisters regs;
    regs.ax = 0x0013;
    ASSERT_EQ(pc.call(0x10, regs), ServiceOutcome::done);
    EXPECT_EQ(pc.memory[bda::VIDEO_MODE], 0x13);
    EXPECT_TRUE(pc.board.vga().window().linear);
    regs.ax = 0x0F00;
    pc.call(0x10, regs);
    EXPECT_EQ(regs.ax, 0x2813);  // 40 columns, mode 0x13

    regs.ax = 0x0200;
    regs.dx = 0x0A05;  // row 10, column 5
    pc.call(0x10, regs);
    regs = {};
    regs.ax = 0x0300;
    pc.call(0x10, regs);
    EXPECT_EQ(regs.dx, 0x0A05);

    // A teletype character lands in the VGA's memory and in the guest's linear window.
    regs.ax = 0x0E41;
    regs.bx = 0x000F;
    pc.call(0x10, regs);
    const std::uint32_t top_left = (10 * 8) * 320 + 5 * 8;
    EXPECT_EQ(pc.memory[0xA0000 + top_left + 2], 15);  // row 0 of 'A' is ..##....
    EXPECT_EQ(pc.board.vga().memory()[top_left + 2], 15);
    EXPECT_EQ(pc.memory[bda::CURSOR_POSITION], 6);

    // In text mode the teletype writes the character into plane 0, keeping the attribute.
    regs.ax = 0x0003;
    pc.call(0x10, regs);
    EXPECT_EQ(pc.memory[bda::VIDEO_MODE], 0x03);
    regs.ax = 0x0E41;
    EXPECT_EQ(pc.call(0x10, regs), ServiceOutcome::done);
    EXPECT_EQ(pc.board.vga().memory()[0], 'A');
    EXPECT_EQ(pc.board.vga().memory()[1], 0x07);
    regs.ax = 0x0012;
    EXPECT_EQ(pc.call(0x10, regs), ServiceOutcome::done);
    EXPECT_EQ(pc.memory[bda::VIDEO_MODE], 0x12);
    regs.ax = 0x0014;  // no such mode: nothing changes
    EXPECT_EQ(pc.call(0x10, regs), ServiceOutcome::done);
    EXPECT_EQ(pc.memory[bda::VIDEO_MODE], 0x12);
    adapter_reset();
}

TEST(VideoBios, DacFunctionsSetAndReadEntriesAndBlocks)
{
    Pc pc;
    ServiceRegisters regs;
    regs.ax = 0x1010;
    regs.bx = 5;
    regs.dx = 0x2A00;  // red 42
    regs.cx = 0x0B15;  // green 11, blue 21
    pc.call(0x10, regs);
    EXPECT_EQ(dac_colours()[5].red, 42);
    EXPECT_EQ(dac_colours()[5].green, 11);
    EXPECT_EQ(dac_colours()[5].blue, 21);

    const std::uint32_t table = linear_address(0x2000, 0x0010);
    for (int n = 0; n < 6; ++n)
        pc.memory[table + n] = static_cast<std::uint8_t>(10 + n);
    regs = {};
    regs.ax = 0x1012;
    regs.bx = 200;
    regs.cx = 2;
    regs.es = 0x2000;
    regs.dx = 0x0010;
    pc.call(0x10, regs);
    EXPECT_EQ(dac_colours()[201].blue, 15);

    regs = {};
    regs.ax = 0x1017;
    regs.bx = 200;
    regs.cx = 2;
    regs.es = 0x3000;
    pc.call(0x10, regs);
    EXPECT_EQ(std::vector<std::uint8_t>(pc.memory.begin() + 0x30000, pc.memory.begin() + 0x30006),
              (std::vector<std::uint8_t>{10, 11, 12, 13, 14, 15}));

    regs = {};
    regs.ax = 0x1015;
    regs.bx = 5;
    pc.call(0x10, regs);
    EXPECT_EQ(regs.dx >> 8, 42);
    EXPECT_EQ(regs.cx, 0x0B15);

    regs.ax = 0x1012;
    regs.es = 0xFFFF;
    regs.dx = 0xFFF0;
    regs.cx = 256;  // runs past 1 MB
    EXPECT_EQ(pc.call(0x10, regs), ServiceOutcome::unsupported);
    adapter_reset();
}

}  // namespace
