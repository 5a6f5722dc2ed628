#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bios/bios_data_area.h"
#include "devices/guest_bytes.h"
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
