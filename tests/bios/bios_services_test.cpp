// The BIOS's services beside video: configuration, INT 15h, the keyboard's store and
// extended shift state, the real-time clock of INT 1Ah and the mouse driver.
#include <gtest/gtest.h>

#include <vector>

#include "bios/bios_data_area.h"
#include "bios/bios_services.h"
#include "bios/rom_area.h"
#include "devices/guest_bytes.h"
#include "host/backend.h"
#include "tests/support/recording_backend.h"

namespace {

// The BIOS of a PC at 1000 instructions a guest millisecond.
struct Bios {
    // Members are built in the order they are declared, so the clock must stand before the board,
    // whose initialiser takes it.
    GuestClock clock;
    PcBoard board{clock};
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(GUEST_MEMORY_BYTES);
    BiosState state;
    Bios()
    {
        clock.use_instruction_count(1000);
        install_rom_area(memory.data());
        bda_initialise(memory.data());
    }
    // Changes the registers in place; an empty result from bios_service counts as unsupported.
    ServiceOutcome call(std::uint8_t service, ServiceRegisters& regs)
    {
        return bios_service(board, memory.data(), state, service, regs).value_or(ServiceOutcome::unsupported);
    }
    // Works on its own copy of the registers and returns it, so a test can pass one set to several
    // calls. The outcome member keeps the result of the latest call made this way.
    ServiceRegisters call(std::uint8_t service, std::uint16_t ax, ServiceRegisters regs = {})
    {
        regs.ax = ax;
        outcome = call(service, regs);
        return regs;
    }
    ServiceOutcome outcome = ServiceOutcome::done;
};

TEST(BiosServices, ConfigurationAndSystemFunctions)
{
    Bios bios;
    EXPECT_EQ(bios.call(0x11, 0).ax, 0x0022);  // the x87, colour 80 x 25
    EXPECT_EQ(bios.call(0x12, 0).ax, 640);
    EXPECT_TRUE(bios.call(0x15, 0x4F1E).cf) << "the key goes on";
    ServiceRegisters regs = bios.call(0x15, 0x8800);
    EXPECT_FALSE(regs.cf);
    EXPECT_EQ(regs.ax, 0);
    regs = bios.call(0x15, 0xC000);
    EXPECT_FALSE(regs.cf);
    EXPECT_EQ(regs.ah(), 0);
    const std::uint32_t table = linear_address(regs.es, regs.bx);
    EXPECT_EQ(load_word(bios.memory.data(), table), 8);
    EXPECT_EQ(bios.memory[table + 2], bios.memory[linear_address(rom::SEGMENT, rom::MODEL)]);
    regs = bios.call(0x15, 0xE820);
    EXPECT_TRUE(regs.cf);
    EXPECT_EQ(regs.ah(), 0x86) << "not supported";
    EXPECT_EQ(bios.call(0x17, 0x0000).ax, 0);
    EXPECT_EQ(bios.outcome, ServiceOutcome::unsupported) << "no BIOS service there";
}

// CX:DX is the wait in microseconds: 0x000186A0 is 100000, about 119318 timer ticks. The tick at
// 65536 falls inside the wait, so the first call asks for a sleep. The next tick, at 131072, falls
// after the end, so the second call hands over the remaining 53782 or so as work.
TEST(BiosServices, WaitSleepsThroughTimerTicksAndTakesTheRestAsWork)
{
    Bios bios;  // the timer at 18.2 Hz: its first tick at 65536, 54.9 ms
    ServiceRegisters regs;
    regs.cx = 0x0001;  // 186A0h us: 100 ms
    regs.dx = 0x86A0;
    const std::uint64_t end = scale_up(100000, PIT_HZ, 1000000);
    regs = bios.call(0x15, 0x8600, regs);
    EXPECT_EQ(bios.outcome, ServiceOutcome::wait) << "a tick comes first";
    bios.clock.set_instructions(bios.clock.instructions_at(65536));  // the CPU slept to it
    bios.board.update();
    // The same registers go in again once the sleep is over. The end still counts from the first
    // call, so only the rest is left.
    regs = bios.call(0x15, 0x8600, regs);
    EXPECT_EQ(bios.outcome, ServiceOutcome::done) << "the next tick is after the end";
    EXPECT_FALSE(regs.cf);
    EXPECT_EQ(regs.work_ticks, end - bios.clock.now());
    regs.work_ticks = 0;
    // The finished wait must be forgotten: a new one from about 65536 ends near 184854, past the
    // tick at 131072, so it sleeps again.
    regs = bios.call(0x15, 0x8600, regs);
    EXPECT_EQ(bios.outcome, ServiceOutcome::wait) << "a new wait starts from now";

    // With the timer masked nothing can wake the CPU: the whole wait is the call's work.
    Bios masked;
    masked.board.io_write(0x21, 0xFF);
    regs = {};
    regs.dx = 1000;
    regs = masked.call(0x15, 0x8600, regs);
    EXPECT_EQ(masked.outcome, ServiceOutcome::done);
    EXPECT_EQ(regs.work_ticks, scale_up(1000, PIT_HZ, 1000000));
}

TEST(BiosServices, KeyboardStoresKeysAndReportsTheKeysHeld)
{
    Bios bios;
    ServiceRegisters regs;
    regs.cx = 0x2064;  // d
    EXPECT_EQ(bios.call(0x16, 0x0500, regs).al(), 0);
    EXPECT_EQ(bios.call(0x16, 0x0000).ax, 0x2064);
    for (int n = 0; n < 15; ++n)
        EXPECT_EQ(bios.call(0x16, 0x0500, regs).al(), 0) << n;
    EXPECT_EQ(bios.call(0x16, 0x0500, regs).al(), 1) << "the buffer holds 15 keys";

    bios.memory[bda::SHIFT_FLAGS] = 0x0C | 0x40;  // Ctrl, Alt, Caps Lock on
    bios.memory[bda::KEYS_DOWN] = 0x20;           // Num Lock held
    // AL repeats the shift flags, 0x4C. AH is 0x20 for the Num Lock key held down plus 0x03 for
    // Ctrl and Alt, which gives 0x23.
    EXPECT_EQ(bios.call(0x16, 0x1200).ax, 0x234C);
    EXPECT_EQ(bios.call(0x16, 0x0200).al(), 0x4C);
}

TEST(BiosServices, RealTimeClockInBcdFromTheTickCountAndTheDate)
{
    Bios bios;
    ServiceRegisters regs;
    regs.cx = 0x1234;  // 12:34:56
    regs.dx = 0x5600;
    EXPECT_FALSE(bios.call(0x1A, 0x0300, regs).cf);
    regs = bios.call(0x1A, 0x0200);
    EXPECT_FALSE(regs.cf);
    EXPECT_EQ(regs.cx, 0x1234);
    EXPECT_EQ(regs.dx, 0x5600);
    // Hour 24, minute 60 and an hour with the digit A, which BCD does not have. DX still holds the
    // valid 0x5600 from the read above.
    for (const std::uint16_t bad : {0x2400, 0x1260, 0x1A00}) {
        regs.cx = bad;
        EXPECT_TRUE(bios.call(0x1A, 0x0300, regs).cf) << bad;
    }
    EXPECT_EQ(bios.call(0x1A, 0x0200).cx, 0x1234) << "refused sets change nothing";

    regs.cx = 0x2024;
    regs.dx = 0x0229;
    EXPECT_FALSE(bios.call(0x1A, 0x0500, regs).cf);
    regs = bios.call(0x1A, 0x0400);
    EXPECT_EQ(regs.cx, 0x2024);
    EXPECT_EQ(regs.dx, 0x0229);
    // DX still holds 29 February from the read above.
    regs.cx = 0x2023;  // 2023 has no 29 February
    EXPECT_TRUE(bios.call(0x1A, 0x0500, regs).cf);
    regs.cx = 0x20A4;
    EXPECT_TRUE(bios.call(0x1A, 0x0500, regs).cf);
    EXPECT_EQ(bios.call(0x1A, 0x0400).cx, 0x2024);
}

TEST(BiosServices, MouseDriverIsThereOnlyWithAPointer)
{
    Bios bios;
    EXPECT_EQ(bios.call(0x33, 0x0000).ax, 0x0000) << "no driver: AX as it was";
    ServiceRegisters regs;
    regs.cx = 100;
    EXPECT_EQ(bios.call(0x33, 0x0003, regs).cx, 100);

    RecordingBackend backend(true);
    set_host_backend(&backend);
    regs = bios.call(0x33, 0x0000);
    EXPECT_EQ(regs.ax, 0xFFFF);
    EXPECT_EQ(regs.bx, 2);
    bios.call(0x33, 0x0001);
    EXPECT_TRUE(backend.pointer_visible);
    // Shows and hides are counted, not just remembered: after two hides a single show leaves one
    // hide outstanding, so the pointer stays hidden.
    bios.call(0x33, 0x0002);
    bios.call(0x33, 0x0002);
    bios.call(0x33, 0x0001);
    EXPECT_FALSE(backend.pointer_visible) << "hidden twice, shown once";
    regs.cx = 300;
    regs.dx = 10;
    bios.call(0x33, 0x0007, regs);  // 10 to 300, given in either order
    regs.cx = 50;
    regs.dx = 150;
    bios.call(0x33, 0x0008, regs);
    regs.cx = 1000;
    regs.dx = 0;
    // The position is clamped to the ranges set above: column 1000 becomes 300, and row 0 becomes
    // 50.
    bios.call(0x33, 0x0004, regs);
    regs = bios.call(0x33, 0x0003);
    EXPECT_EQ(regs.bx, 0);
    EXPECT_EQ(regs.cx, 300);
    EXPECT_EQ(regs.dx, 50);
    EXPECT_EQ(bios.call(0x33, 0x000B).cx, 0) << "the guest never sees the mouse move";
    regs.bx = 10;
    regs.cx = 20;
    regs.dx = 30;
    bios.call(0x33, 0x001A, regs);
    regs = bios.call(0x33, 0x001B);
    EXPECT_EQ(regs.bx, 10);
    EXPECT_EQ(regs.cx, 20);
    EXPECT_EQ(regs.dx, 30);
    // Function 0x1F hands back the address of the earlier INT 33h handler in ES:BX. Here that is
    // the ROM stub, at offset 0x33 * 4 = 0xCC.
    regs = bios.call(0x33, 0x001F);
    EXPECT_EQ(regs.ax, 0x001F);
    EXPECT_EQ(linear_address(regs.es, regs.bx), linear_address(rom::SEGMENT, 0x33 * 4));
    // The host backend is a global pointer, and this one is a local object: it must be taken out
    // before the test returns.
    set_host_backend(nullptr);
}

}  // namespace
