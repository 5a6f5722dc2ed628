/*
 * Drives the emulated ports, the keyboard vector, the mouse driver calls and the host clock
 * through free functions, and checks what a guest program would get back. The stick count, the
 * handler in the keyboard slot and the host backend live outside the tests, so a test that changes
 * one puts it back before it ends. ScopedBackend does that for the backend when its scope closes.
 * The joystick cases start each measurement with a write, then count reads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "bios/subset_bios.h"
#include "host/clock.h"
#include "devices/game_port.h"
#include "devices/key_slot.h"
#include "devices/ports.h"
#include "tests/support/recording_backend.h"

namespace {

TEST(Ports, UnusedPortsFloatHighAndPortBReadsZero)
{
    for (const std::uint16_t port : {0x3C6, 0x3C7, 0x3C8, 0x3CA, 0x20, 0x40, 0x378})
        EXPECT_EQ(io_read_byte(port), 0xFF) << std::hex << port;
    EXPECT_EQ(io_read_byte(0x61), 0);
}

// The probe's loop: reads until bit drops, giving up after 65,536 reads.
int reads_until_bit_drops(std::uint8_t bit)
{
    // The write starts the axis bits afresh, so each call measures its own run. A result of 1
    // means the bit was already low at the first read, -1 that it stayed up for all 65,536.
    game_port_write();
    for (int reads = 1; reads <= 65536; ++reads)
        if ((io_read_byte(0x201) & bit) == 0)
            return reads;
    return -1;
}

struct GamePortCase {
    int sticks;
    bool a_drops, b_drops;
};

void PrintTo(const GamePortCase& c, std::ostream* os) { *os << c.sticks << " sticks"; }

class GamePort : public testing::TestWithParam<GamePortCase> {};

TEST_P(GamePort, AxisBitsOfPresentSticksDropSoonAfterAWrite)
{
    set_host_joysticks(GetParam().sticks);
    const int a = reads_until_bit_drops(0x01);
    const int b = reads_until_bit_drops(0x04);
    set_host_joysticks(0);
    // A stick is seen only when its bit is up at the first read and drops later.
    if (GetParam().a_drops)
        EXPECT_GT(a, 1);
    else
        EXPECT_EQ(a, -1);
    if (GetParam().b_drops)
        EXPECT_GT(b, 1);
    else
        EXPECT_EQ(b, -1);
}

INSTANTIATE_TEST_SUITE_P(Table, GamePort,
                         testing::Values(GamePortCase{0, false, false}, GamePortCase{1, true, false},
                                         GamePortCase{2, true, true}));

TEST(GamePort, WithoutSticksThePortReadsAllOnes)
{
    set_host_joysticks(0);
    io_write_byte(0x201, 1);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(io_read_byte(0x201), 0xFF);
}

// At namespace scope because the vector takes a plain function, which can't carry a capture; each
// test that reads it clears it first.
std::vector<int> codes_seen;
void recording_handler() { codes_seen.push_back(io_read_byte(0x60)); }

TEST(KeyboardSlot, StartsWithTheSystemHandler)
{
    EXPECT_EQ(get_keyboard_vector(), &system_keyboard_handler);
}

TEST(KeyboardSlot, DeliversEachCodeOnPort60ToTheHandlerInTheSlot)
{
    const InterruptHandler previous = get_keyboard_vector();
    set_keyboard_vector(recording_handler);
    codes_seen.clear();
    deliver_scan_code(0x1E);
    EXPECT_EQ(io_read_byte(0x60), 0x1E);
    deliver_key_event({0x1D, true}, KeyAction::press);
    deliver_key_event({0x1D, true}, KeyAction::release);
    // Five handler calls, one for each byte: 1E as sent, E0 1D for the extended key's press, E0 9D
    // for its release (1Dh + 80h = 9Dh).
    EXPECT_EQ(codes_seen, (std::vector<int>{0x1E, 0xE0, 0x1D, 0xE0, 0x9D}));
    EXPECT_EQ(io_read_byte(0x60), 0x9D);
    set_keyboard_vector(previous);
}

TEST(KeyboardSlot, TheSystemHandlerIgnoresKeys)
{
    ASSERT_EQ(get_keyboard_vector(), &system_keyboard_handler);
    codes_seen.clear();
    deliver_scan_code(0x01);
    EXPECT_TRUE(codes_seen.empty());
}

TEST(MouseDriver, AnswersOnlyWhenTheHostHasAPointer)
{
    {
        ScopedBackend host(false);
        EXPECT_NE(mouse_driver_call(0), 0xFFFF);
        mouse_driver_call(1);
        EXPECT_EQ(host.backend.pointer_shows, 0);
        EXPECT_EQ(host.backend.pointer_hides, 0);
    }
    ScopedBackend host(true);
    EXPECT_EQ(mouse_driver_call(0), 0xFFFF);
    mouse_driver_call(1);
    EXPECT_TRUE(host.backend.pointer_visible);
    mouse_driver_call(2);
    EXPECT_FALSE(host.backend.pointer_visible);
    mouse_driver_call(1);
    mouse_driver_call(0);  // a reset hides the cursor
    EXPECT_FALSE(host.backend.pointer_visible);
    // Only the two calls with 1 count as shows; the resets add none.
    EXPECT_EQ(host.backend.pointer_shows, 2);
}

TEST(HostBackend, IsHeadlessUntilAnotherIsSet)
{
    EXPECT_STREQ(host_backend().name(), "headless");
    EXPECT_FALSE(host_backend().has_pointer());
    {
        ScopedBackend host;
        EXPECT_EQ(&host_backend(), &host.backend);
    }
    EXPECT_STREQ(host_backend().name(), "headless");
}

TEST(Clock, CountsMillisecondsForward)
{
    const std::uint32_t start = clock_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned subtraction gives the right difference even if the 32-bit count wraps between the
    // two readings.
    const std::uint32_t elapsed = clock_ms() - start;
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 5000u);
}

}  // namespace
