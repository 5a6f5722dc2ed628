/*
 * Checks the video BIOS's mode calls and the program's own display modes by their effect on one
 * shared adapter: its window, its palette, its mode and the changes told to the host. This state
 * is global and outlives a test, so the tests that change it begin with adapter_reset(). Many of
 * them then fill the window and the palette with marks, so that what a mode change clears can be
 * told from what it leaves alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/display_modes.h"
#include "cpu/engine/memory.h"
#include "bios/subset_bios.h"
#include "devices/ports.h"
#include "devices/vga_adapter.h"
#include "tests/support/fixture_files.h"
#include "tests/support/recording_backend.h"

namespace {

// The palette as a VGA BIOS leaves it after mode 0x13, read back from a real DAC.
std::vector<std::uint8_t> reference_palette() { return read_whole_file(fixture_path("vga-default-palette.bin")); }

// Red, green, blue is also the order in which the data port gives them, so both forms can be
// compared with the reference file.
std::vector<std::uint8_t> as_bytes(const std::array<DacColour, 256>& palette)
{
    std::vector<std::uint8_t> bytes;
    for (const DacColour& colour : palette)
        bytes.insert(bytes.end(), {colour.red, colour.green, colour.blue});
    return bytes;
}

// One write to 0x3C7 sets the first colour to read; the DAC then steps on by itself through 256
// colours of three bytes.
std::vector<std::uint8_t> palette_read_through_ports()
{
    std::vector<std::uint8_t> bytes;
    io_write_byte(0x3C7, 0);
    for (int n = 0; n < 768; ++n)
        bytes.push_back(io_read_byte(0x3C9));
    return bytes;
}

// Leaves marks that a mode change would wipe out: 0x55 in the window and 33 in all three parts of
// every colour.
void scribble_on_adapter()
{
    std::fill(std::begin(vga_window), std::end(vga_window), std::uint8_t{0x55});
    io_write_byte(0x3C8, 0);
    for (int n = 0; n < 768; ++n)
        io_write_byte(0x3C9, 33);
}

bool window_is_all(std::uint8_t value)
{
    return std::all_of(std::begin(vga_window), std::end(vga_window), [=](std::uint8_t b) { return b == value; });
}

TEST(DefaultPalette, MatchesTheVgaBiosPaletteInAll768Bytes)
{
    const std::vector<std::uint8_t> reference = reference_palette();
    ASSERT_EQ(reference.size(), 768u);
    EXPECT_EQ(as_bytes(default_vga_palette()), reference);
}

TEST(VideoBios, Mode13ClearsTheWindowAndLoadsTheDefaultPalette)
{
    ScopedBackend host;
    adapter_reset();
    scribble_on_adapter();
    bios_video_call(0x0013);
    EXPECT_TRUE(window_is_all(0));
    EXPECT_EQ(palette_read_through_ports(), reference_palette());
    EXPECT_EQ(adapter_mode(), AdapterMode::graphics);
    EXPECT_EQ(host.backend.mode_changes, std::vector<AdapterMode>{AdapterMode::graphics});
}

TEST(VideoBios, Mode3SelectsTextAndLeavesTheGraphicsWindowAlone)
{
    ScopedBackend host;
    adapter_reset();
    bios_video_call(0x0013);
    scribble_on_adapter();
    bios_video_call(0x0003);
    EXPECT_EQ(adapter_mode(), AdapterMode::text);
    EXPECT_TRUE(window_is_all(0x55));
    EXPECT_EQ(dac_colours()[200].red, 33);
    EXPECT_EQ(host.backend.mode_changes, (std::vector<AdapterMode>{AdapterMode::graphics, AdapterMode::text}));
}

class UnsupportedVideoCall : public testing::TestWithParam<std::uint16_t> {};

// The whole of AX has to match: 0x0113 has the right mode but another AH, and 0x0093 is mode 0x13
// with bit 7 set.
TEST_P(UnsupportedVideoCall, ChangesNothing)
{
    ScopedBackend host;
    adapter_reset();
    bios_video_call(0x0013);
    scribble_on_adapter();
    // Forgets the change to mode 0x13 made above, so that the list shows only what the tested call
    // does.
    host.backend.mode_changes.clear();
    bios_video_call(GetParam());
    EXPECT_EQ(adapter_mode(), AdapterMode::graphics);
    EXPECT_TRUE(window_is_all(0x55));
    EXPECT_EQ(dac_colours()[0].red, 33);
    EXPECT_TRUE(host.backend.mode_changes.empty());
}

// AH other than 0, or a mode other than 3 and 0x13.
INSTANTIATE_TEST_SUITE_P(Table, UnsupportedVideoCall, testing::Values(0x0113, 0x0103, 0x0004, 0x0012, 0x0093));

TEST(DisplayModes, GraphicsModePointsTheDisplayBufferAtTheWindowAndTextModeLeavesIt)
{
    adapter_reset();
    set_display_buffer(nullptr);
    enter_graphics_mode();
    EXPECT_EQ(display_buffer, vga_window);
    EXPECT_EQ(adapter_mode(), AdapterMode::graphics);
    enter_text_mode();
    EXPECT_EQ(display_buffer, vga_window);
    EXPECT_EQ(adapter_mode(), AdapterMode::text);

    // A guest writing into 0xA000 in text mode still reaches the adapter's window.
    write_byte(0xA0000 + 321, 9);
    EXPECT_EQ(vga_window[321], 9);
    // The display buffer is global too; it goes back to null for the tests that follow.
    set_display_buffer(nullptr);
}

// A guest's write to 0xA0000 lands both in the adapter's window and in guest memory. Entering the
// mode again clears only the window, so the 7 stays in memory, and reloads the palette, which
// takes colour 0 from red 63 back to 0.
TEST(DisplayModes, ReenteringGraphicsModeClearsTheScreenButNotGuestMemory)
{
    adapter_reset();
    enter_graphics_mode();
    write_byte(0xA0000 + 100, 7);
    io_write_byte(0x3C8, 0);
    io_write_byte(0x3C9, 63);
    enter_graphics_mode();
    EXPECT_EQ(vga_window[100], 0);
    EXPECT_EQ(guest_memory[0xA0000 + 100], 7);
    EXPECT_EQ(dac_colours()[0].red, 0);
    set_display_buffer(nullptr);
    // Guest memory is shared between tests, and nothing else here would remove the 7.
    guest_memory[0xA0000 + 100] = 0;
}

}  // namespace
