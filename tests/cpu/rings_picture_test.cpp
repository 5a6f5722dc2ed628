// guests/x_rings.asm with -x draws its known picture (LOOP, STOSB, the x87, a 32-bit
// register), checked byte for byte in F2's screenshot; without -x it stops on its first
// x87 instruction with "Instruction INCONNUE".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cpu/engine/unknown.h"
#include "app/screenshot.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/machine_kind.h"
#include "devices/vga/vga.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/x86/start.h"
#include "cpu/engine/run_flags.h"
#include "devices/vga_adapter.h"
#include "tests/support/bmp_layout.h"
#include "tests/support/fixture_files.h"

namespace {

std::vector<std::uint8_t> rings_guest() { return read_whole_file(ZEMBO_GUESTS_PATH "/x_rings.com"); }

// The guest's formula: round(sqrt(x*x + y*y)) + bits 8-15 of the pixel number.
std::uint8_t rings_pixel(int x, int y)
{
    // The long double keeps the root close to what the x87 computes, and nearbyint rounds to
    // nearest under the default rounding mode: (3, 4) gives 5, (1, 1) gives 1.
    const auto distance = static_cast<int>(std::nearbyint(std::sqrt(static_cast<long double>(x * x + y * y))));
    const int n = y * bmp_layout::WIDTH + x;
    // The sum wraps at 256, as a byte store does: x = 300, y = 0 gives 300 + (300 >> 8) = 301,
    // stored as 45.
    return static_cast<std::uint8_t>(distance + (n >> 8));
}

class RingsPicture : public testing::Test {
protected:
    ScratchFolder folder;
    void SetUp() override
    {
        std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
        adapter_reset();
        set_display_buffer(nullptr);
        // The run loop needs stop_request at 0 and run_active non-zero; a value left by another
        // test would end it before its first turn.
        stop_request = 0;
        run_active = 1;
        messages_on = 0;
    }
    void TearDown() override
    {
        // The PC's VGA would otherwise stay behind the window for the next test.
        machine_kind = MachineKind::subset;
        pc_vga = nullptr;
        run_active = 0;
        stop_request = 0;
        set_display_buffer(nullptr);
        forget_decoded_code();
    }
    static void run_until_it_ends()
    {
        // The image was copied in with memcpy, so anything decoded from the old bytes is dropped
        // before the engine runs.
        forget_decoded_code();
        // The cap on turns makes a guest that never ends fail the test instead of hanging it.
        for (int turns = 0; turns < 100000 && run_active != 0 && stop_request == 0; ++turns)
            run_engine(4096);
    }
};

TEST_F(RingsPicture, DrawsItsPictureWithX)
{
    machine_kind = MachineKind::pc;
    const std::vector<std::uint8_t> image = rings_guest();
    ASSERT_FALSE(image.empty());
    // A .COM image starts at offset 0x100, just after its 256-byte PSP.
    std::memcpy(guest_memory + linear_address(PC_PSP_SEGMENT, 0x0100), image.data(), image.size());
    prepare_pc_machine();
    reset_pc_registers();
    run_until_it_ends();

    const std::string path = folder.file("x_rings.bmp");
    write_screenshot(path);
    const std::vector<std::uint8_t> palette = read_whole_file(fixture_path("vga-default-palette.bin"));
    ASSERT_EQ(palette.size(), 768u);
    const std::vector<std::uint8_t> expected = bmp_layout::screenshot(
        [&](int i) {
            const auto at = static_cast<std::size_t>(3 * i);
            return std::array<std::uint8_t, 3>{palette[at], palette[at + 1], palette[at + 2]};
        },
        rings_pixel);
    const std::vector<std::uint8_t> actual = read_whole_file(path);
    // The loop below indexes both vectors with one k, so unequal sizes have to end the test here.
    ASSERT_EQ(actual.size(), expected.size());
    std::size_t differing = 0, first = 0;
    // The count goes up only on a mismatch, and its old value is 0 just once, so first keeps the
    // earliest differing offset.
    for (std::size_t k = 0; k < actual.size(); ++k)
        if (actual[k] != expected[k] && differing++ == 0)
            first = k;
    EXPECT_EQ(differing, 0u) << "bytes of the screenshot that differ, the first at " << first << ": "
                             << int{actual[first]} << " for " << int{expected[first]};
}

// machine_kind is not set here: the test relies on the subset being in force, which TearDown puts
// back after a PC run.
TEST_F(RingsPicture, StopsOnItsFirstX87InstructionWithoutX)
{
    const std::vector<std::uint8_t> image = rings_guest();
    ASSERT_FALSE(image.empty());
    std::memcpy(guest_memory + linear_address(LOAD_SEGMENT, 0x0100), image.data(), image.size());
    cpu_reset();
    // With the -x hint marked as given, the output is the one message line compared below.
    pc_hint_given = true;
    testing::internal::CaptureStdout();
    run_until_it_ends();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Instruction INCONNUE\n");
    EXPECT_EQ(run_active, 0);
    // 0x66 is the operand-size prefix, which the subset does not know; the stop leaves CS:IP on
    // it, so memory there still shows the byte.
    EXPECT_EQ(guest_memory[linear_address(cpu.CS, cpu.IP)], 0x66) << "stopped on the first 32-bit instruction";
}

}  // namespace
