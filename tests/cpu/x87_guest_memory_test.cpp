// The x87 unit on the guest's own memory: its stores reach the VGA window's copy like
// every other guest store, and its loads read guest memory at linear addresses.
#include "cpu/x87/guest_x87_memory.h"
#include "tests/cpu/instruction_table.h"
#include "tests/cpu/x87_machine.h"

namespace {

TEST(X87GuestMemory, StoresReachTheDisplayCopy)
{
    reset_machine();
    std::uint8_t window[VGA_WINDOW_SIZE] = {};
    set_display_buffer(window);
    GuestX87Memory memory;
    FpuState fpu = fpu_power_on();
    std::uint16_t ax = 0;
    const std::uint32_t near_window_end = VGA_WINDOW_BASE + VGA_WINDOW_SIZE - 2;
    guest_memory[0x2000] = 0x34;
    guest_memory[0x2001] = 0x12;
    guest_memory[VGA_WINDOW_BASE + VGA_WINDOW_SIZE] = 0xFF;
    guest_memory[VGA_WINDOW_BASE + VGA_WINDOW_SIZE + 1] = 0xFF;

    // FILD m16 from 0x2000, then FISTP m32 across the window's last two bytes.
    ASSERT_EQ(execute_x87(fpu, 0xDF, 0x06, memory, 0x2000, ax, 0x10100), X87Result::done);
    ASSERT_EQ(execute_x87(fpu, 0xDB, 0x1E, memory, near_window_end, ax, 0x10104), X87Result::done);

    EXPECT_EQ(window[VGA_WINDOW_SIZE - 2], 0x34);
    EXPECT_EQ(window[VGA_WINDOW_SIZE - 1], 0x12);
    EXPECT_EQ(read_word(near_window_end), 0x1234);
    EXPECT_EQ(read_word(near_window_end + 2), 0x0000) << "the upper half lands beyond the window";
    set_display_buffer(nullptr);
}

// A wide load is taken straight from guest memory, wrapped at 1 MB as byte by byte.
TEST(X87GuestMemory, WideLoadsWrapAtOneMegabyte)
{
    reset_machine();
    GuestX87Memory memory;
    guest_memory[0xFFFFE] = 0x78;
    guest_memory[0xFFFFF] = 0x56;
    guest_memory[0x00000] = 0x34;
    guest_memory[0x00001] = 0x12;
    EXPECT_EQ(memory.read16(0xFFFFF), 0x3456);
    EXPECT_EQ(memory.read32(0xFFFFE), 0x12345678u);
    EXPECT_EQ(memory.read8(0xFFFFF), 0x56);
}

}  // namespace
