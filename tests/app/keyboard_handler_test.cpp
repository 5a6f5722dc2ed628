/*
 * Delivers raw scan codes to the keyboard handler and checks the global state it keeps: the table
 * of keys that are down, the six hotkey latches and the stop request. The table-driven cases run
 * in a fixture that installs the handler on zeroed state and restores the previous one afterwards.
 * The KeyboardVector tests handle the vector themselves, because they check what happens around
 * installing and restoring. They share the same globals, so a test that left keys, latches or the
 * vector changed could disturb the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cpu/engine/run_flags.h"
#include "app/keyboard_handler.h"

namespace {

volatile std::int32_t* const latches[6] = {&reset_latch,    &screenshot_latch, &save_latch,
                                           &load_latch,     &pause_latch,      &break_latch};

// Resets the handler's data but not the vector, so it can be called whether or not the handler is
// installed.
void clear_keyboard_state()
{
    for (auto& key : key_down)
        key = 0;
    for (volatile std::int32_t* latch : latches)
        *latch = 0;
    stop_request = 0;
}

struct KeyState {
    int key;
    int down;
};

// The initialisers are positional: after the key list come the six latches in the order reset,
// screenshot, save, load, pause, break, then the stop request. Only the entries named in
// keys_after are checked.
struct KeyboardCase {
    const char* name;
    std::int32_t latches_before;  // every latch set to this first, as hotkeys that acted
    std::int32_t stop_before;
    std::vector<std::uint8_t> codes;
    std::vector<KeyState> keys_after;
    std::int32_t reset_after, screenshot_after, save_after, load_after, pause_after, break_after;
    std::int32_t stop_after;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const KeyboardCase& c, std::ostream* os) { *os << c.name; }

class KeyboardHandler : public testing::TestWithParam<KeyboardCase> {
protected:
    void SetUp() override
    {
        clear_keyboard_state();
        install_keyboard_handler();
    }
    void TearDown() override
    {
        // The vector goes back first, so that later tests find the system's handler there, which
        // the first KeyboardVector test asserts before it starts.
        restore_keyboard_handler();
        clear_keyboard_state();
    }
};

TEST_P(KeyboardHandler, KeepsTheKeyTableLatchesAndStopRequest)
{
    const KeyboardCase& c = GetParam();
    for (volatile std::int32_t* latch : latches)
        *latch = c.latches_before;
    // A make code rewrites this from the state of Escape, while a break code leaves it alone. With
    // 01 81 1E it becomes 1, stays 1 at the release, then falls to 0 because Escape is up when A
    // goes down.
    stop_request = c.stop_before;
    for (const std::uint8_t code : c.codes)
        deliver_scan_code(code);
    for (const KeyState& key : c.keys_after)
        EXPECT_EQ(key_down[key.key], key.down) << "key " << key.key;
    // A release drops the latch of each hotkey that is up; a press drops none. With every latch at
    // 1, the codes 3C 1E 9E leave only screenshot_latch at 1, because F2 is still held when A is
    // released.
    EXPECT_EQ(reset_latch, c.reset_after);
    EXPECT_EQ(screenshot_latch, c.screenshot_after);
    EXPECT_EQ(save_latch, c.save_after);
    EXPECT_EQ(load_latch, c.load_after);
    EXPECT_EQ(pause_latch, c.pause_after);
    EXPECT_EQ(break_latch, c.break_after);
    EXPECT_EQ(stop_request, c.stop_after);
}

// Scan codes: Escape 01, Backspace 0E, P 19, Ctrl 1D, A 1E, F2 3C, F5 3F, F6 40, F12 58;
// a release adds 0x80.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardHandler,
    testing::Values(
        KeyboardCase{"AMakeCodeMarksTheKeyDown", 0, 0, {0x1E}, {{0x1E, 1}}, 0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"ABreakCodeMarksTheKeyUp", 0, 0, {0x1E, 0x9E}, {{0x1E, 0}}, 0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"EscapePressedWhileAnotherKeyIsHeldStops", 0, 0, {0x1E, 0x01}, {{1, 1}}, 0, 0, 0, 0, 0, 0, 1},
        KeyboardCase{"AnyKeyPressedWhileEscapeIsHeldKeepsTheStop", 0, 0, {0x01, 0x1E}, {{1, 1}}, 0, 0, 0, 0, 0, 0, 1},
        KeyboardCase{"AKeyPressedAfterEscapeWasReleasedClearsTheStop", 0, 0, {0x01, 0x81, 0x1E}, {{1, 0}},
                     0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"AMakeCodeOverwritesAStopRaisedElsewhere", 0, 1, {0x1E}, {}, 0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"ABreakCodeLeavesTheStopAlone", 0, 1, {0x9E}, {}, 0, 0, 0, 0, 0, 0, 1},
        KeyboardCase{"EscapeReleasedLeavesTheStopAlone", 0, 0, {0x01, 0x81}, {{1, 0}}, 0, 0, 0, 0, 0, 0, 1},
        KeyboardCase{"AnyReleaseDropsTheLatchesOfAllKeysThatAreUp", 1, 0, {0x9E}, {}, 0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"AutoRepeatedBackspaceKeepsItsLatch", 1, 0, {0x0E, 0x0E, 0x0E}, {{14, 1}}, 1, 1, 1, 1, 1, 1, 0},
        KeyboardCase{"ReleasingBackspaceDropsItsLatch", 1, 0, {0x0E, 0x0E, 0x8E}, {{14, 0}}, 0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"F2HeldWhileAnotherKeyComesAndGoesKeepsItsLatch", 1, 0, {0x3C, 0x1E, 0x9E}, {{60, 1}},
                     0, 1, 0, 0, 0, 0, 0},
        KeyboardCase{"F2DropsItsLatchWhenReleased", 1, 0, {0x3C, 0x1E, 0x9E, 0xBC}, {{60, 0}}, 0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"EachHeldHotkeyKeepsItsOwnLatch", 1, 0, {0x3F, 0x40, 0x19, 0x58, 0x1E, 0x9E},
                     {{63, 1}, {64, 1}, {25, 1}, {88, 1}}, 0, 0, 1, 1, 1, 1, 0},
        KeyboardCase{"ThePrefixCountsAsAPressOfKey96", 1, 0, {0xE0}, {{0x60, 1}}, 1, 1, 1, 1, 1, 1, 0},
        KeyboardCase{"RightCtrlSetsTheEntryOfCtrl", 0, 0, {0xE0, 0x1D}, {{29, 1}, {0x60, 1}}, 0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"RightCtrlReleasedClearsCtrlButNotKey96", 1, 0, {0xE0, 0x1D, 0xE0, 0x9D},
                     {{29, 0}, {0x60, 1}}, 0, 0, 0, 0, 0, 0, 0},
        KeyboardCase{"APrefixSeenWhileEscapeIsHeldKeepsTheStop", 0, 0, {0x01, 0xE0}, {{0x60, 1}}, 0, 0, 0, 0, 0, 0, 1}),
    [](const testing::TestParamInfo<KeyboardCase>& info) { return info.param.name; });

TEST(KeyboardVector, InstallSavesThePreviousHandlerAndRestorePutsItBack)
{
    ASSERT_EQ(get_keyboard_vector(), &system_keyboard_handler);
    install_keyboard_handler();
    EXPECT_EQ(get_keyboard_vector(), &keyboard_handler);
    EXPECT_EQ(saved_keyboard_vector, &system_keyboard_handler);
    restore_keyboard_handler();
    EXPECT_EQ(get_keyboard_vector(), &system_keyboard_handler);
}

TEST(KeyboardVector, KeysAreNotRecordedWhileTheHandlerIsOut)
{
    clear_keyboard_state();
    deliver_scan_code(0x01);
    EXPECT_EQ(key_down[1], 0);
    EXPECT_EQ(stop_request, 0);
}

// F12 ends a run while held: its release reaches the system's handler, so the key stays
// down and the latch set. In the next run the first press does nothing new, its release
// clears the latch.
TEST(KeyboardVector, F12ReleasedWhileTheHandlerIsOutStaysDownUntilSeenReleased)
{
    clear_keyboard_state();
    install_keyboard_handler();
    deliver_scan_code(0x58);
    break_latch = 1;  // the hotkey acted
    restore_keyboard_handler();
    deliver_scan_code(0xD8);
    EXPECT_EQ(key_down[88], 1);
    EXPECT_EQ(break_latch, 1);

    install_keyboard_handler();
    deliver_scan_code(0x58);
    EXPECT_EQ(break_latch, 1);
    deliver_scan_code(0xD8);
    EXPECT_EQ(key_down[88], 0);
    EXPECT_EQ(break_latch, 0);
    restore_keyboard_handler();
    // This test has no fixture to tidy up after it, so it zeroes the shared state itself.
    clear_keyboard_state();
}

}  // namespace
