// The hotkey poll driven directly: scan codes go through the installed keyboard handler,
// the poll runs as the run step would call it after each instruction.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <thread>
#include <vector>

#include "../support/fixture_files.h"
#include "../support/keyboard_state.h"
#include "app/host_events.h"
#include "app/hotkeys.h"
#include "app/run_attention.h"
#include "app/run_loop.h"
#include "app/session.h"
#include "cpu/engine/run_flags.h"
#include "app/keyboard_handler.h"
#include "app/screenshot.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/snapshot.h"
#include "host/backend.h"
#include "devices/key_slot.h"

namespace {

// The session the hotkeys write their files for.
Session test_session;

constexpr std::uint8_t RELEASE = 0x80;
constexpr std::uint8_t KEY_A = 30;

// Hands out one scripted scan code per wait, as a keyboard would between two waits of
// the pause; when the script runs out it asks for the end like Ctrl+C, so that a test
// that expected the pause to end sooner fails instead of hanging. Codes that have
// arrived reach the interrupt-9 slot when the events are polled, as a backend's do.
struct ScriptedBackend final : Backend {
    std::deque<std::uint8_t> script;
    std::deque<std::uint8_t> arrived;
    bool script_ran_out = false;
    std::vector<HostState> states;

    const char* name() const override { return "scripted"; }
    void poll_events() override
    {
        for (; !arrived.empty(); arrived.pop_front())
            deliver_scan_code(arrived.front());
    }
    void wait_events(int) override
    {
        if (script.empty()) {
            script_ran_out = true;
            interrupt_requested = 1;
            return;
        }
        arrived.push_back(script.front());
        script.pop_front();
    }
    void set_state(HostState state) override { states.push_back(state); }
};

class HotkeysTest : public testing::Test {
protected:
    ScratchFolder folder;
    ScriptedBackend backend;

    void SetUp() override
    {
        set_host_backend(&backend);
        clear_keyboard_state();
        stop_request = 0;
        interrupt_requested = 0;
        install_program_keyboard_handler();
        free_run = 1;
        run_active = 1;
        messages_on = 0;
        cpu_reset();
        test_session.program_name = folder.file("intro.com");
    }

    void TearDown() override
    {
        set_keyboard_vector(system_keyboard_handler);
        keyboard_handler_installed = 0;
        interrupt_requested = 0;
        set_host_backend(nullptr);
    }

    // The run loop stops the run when a poll asks for it.
    static std::optional<RunResult> poll_like_the_run_loop()
    {
        const std::optional<RunResult> result = poll_hotkeys(test_session);
        if (result == RunResult::break_key || result == RunResult::interrupted)
            stop_run_to_console();
        return result;
    }

    static void press(std::uint8_t key) { deliver_scan_code(key); }
    static void release(std::uint8_t key) { deliver_scan_code(key | RELEASE); }

    // A guest register that only a reset puts back to 0.
    static void mark_registers() { cpu.AX = 0x1111; }
    static bool registers_were_reset() { return cpu.AX == 0; }
};

TEST_F(HotkeysTest, NothingHeldDoesNothing)
{
    mark_registers();
    poll_hotkeys(test_session);
    EXPECT_FALSE(registers_were_reset());
    EXPECT_EQ(reset_latch + pause_latch + screenshot_latch + load_latch + save_latch + break_latch, 0);
}

TEST_F(HotkeysTest, BackspaceHeldLongResetsOnce)
{
    cpu.CX = 0x012C;
    mark_registers();
    press(set_one::backspace);
    poll_hotkeys(test_session);
    EXPECT_TRUE(registers_were_reset());
    EXPECT_EQ(cpu.CX, 0) << "the file size is not placed in CX again";
    EXPECT_EQ(cpu.IP, 0x0100);
    EXPECT_EQ(reset_latch, 1);

    mark_registers();
    for (int repeat = 0; repeat < 5; ++repeat) {
        press(set_one::backspace);  // auto-repeat
        poll_hotkeys(test_session);
    }
    EXPECT_FALSE(registers_were_reset());

    release(set_one::backspace);
    EXPECT_EQ(reset_latch, 0);
    press(set_one::backspace);
    poll_hotkeys(test_session);
    EXPECT_TRUE(registers_were_reset()) << "a new press acts again";
}

TEST_F(HotkeysTest, OneHotkeyPerPollInTableOrder)
{
    const std::string screenshot = folder.file("intro.bmp");
    mark_registers();
    press(set_one::f2);
    press(set_one::backspace);
    poll_hotkeys(test_session);
    EXPECT_TRUE(registers_were_reset()) << "Backspace comes before F2";
    EXPECT_FALSE(std::filesystem::exists(screenshot)) << "only one hotkey acts per poll";
    poll_hotkeys(test_session);
    ASSERT_TRUE(std::filesystem::exists(screenshot));
    EXPECT_EQ(std::filesystem::file_size(screenshot), SCREENSHOT_FILE_SIZE);
    EXPECT_EQ(screenshot_latch, 1);
}

TEST_F(HotkeysTest, LatchStaysWhileItsKeyIsHeldAcrossOtherReleases)
{
    press(set_one::f2);
    poll_hotkeys(test_session);
    press(KEY_A);
    release(KEY_A);
    EXPECT_EQ(screenshot_latch, 1) << "F2 is still down at that release";
    std::filesystem::remove(folder.file("intro.bmp"));
    poll_hotkeys(test_session);
    EXPECT_FALSE(std::filesystem::exists(folder.file("intro.bmp")));
    release(set_one::f2);
    EXPECT_EQ(screenshot_latch, 0);
}

TEST_F(HotkeysTest, SecondScreenshotReplacesTheFirst)
{
    press(set_one::f2);
    poll_hotkeys(test_session);
    release(set_one::f2);
    vga_window[0] = 7;
    const std::vector<std::uint8_t> expected = build_screenshot();
    press(set_one::f2);
    poll_hotkeys(test_session);
    EXPECT_EQ(read_whole_file(folder.file("intro.bmp")), expected);
    vga_window[0] = 0;
}

TEST_F(HotkeysTest, F6WithoutASnapshotChangesNothing)
{
    mark_registers();
    guest_memory[0x15960] = 0x5A;
    press(set_one::f6);
    poll_hotkeys(test_session);
    EXPECT_EQ(cpu.AX, 0x1111);
    EXPECT_EQ(guest_memory[0x15960], 0x5A);
    EXPECT_EQ(load_latch, 1);
    EXPECT_EQ(run_active, 1) << "the run goes on";
}

TEST_F(HotkeysTest, F5SavesAndF6RestoresUnderTheGuestsName)
{
    guest_memory[0x15960] = 0x5A;
    cpu.AX = 0x2222;
    press(set_one::f5);
    poll_hotkeys(test_session);
    release(set_one::f5);
    ASSERT_TRUE(std::filesystem::exists(folder.file("intro.zmb")));

    guest_memory[0x15960] = 0;
    cpu.AX = 0x3333;
    press(set_one::f6);
    press(set_one::f5);
    poll_hotkeys(test_session);  // F6 comes before F5 in the order
    EXPECT_EQ(guest_memory[0x15960], 0x5A);
    EXPECT_EQ(cpu.AX, 0x2222);
    EXPECT_EQ(save_latch, 0);
    guest_memory[0x15960] = 0;
}

TEST_F(HotkeysTest, F12ReturnsToTheConsoleAndItsNextPressIsSpent)
{
    press(set_one::f12);
    poll_like_the_run_loop();
    EXPECT_EQ(break_latch, 1);
    EXPECT_EQ(keyboard_handler_installed, 0);
    EXPECT_EQ(get_keyboard_vector(), &system_keyboard_handler);
    EXPECT_EQ(run_active, 0);
    EXPECT_EQ(messages_on, 1);

    // F12 is released while the handler is out: nobody sees it.
    release(set_one::f12);
    EXPECT_EQ(key_down[set_one::f12], 1);

    // "go" again: the first press finds F12 still marked down and its latch spent.
    install_keyboard_handler();
    keyboard_handler_installed = 1;
    run_active = 1;
    press(set_one::f12);
    poll_like_the_run_loop();
    EXPECT_EQ(run_active, 1);
    release(set_one::f12);
    EXPECT_EQ(break_latch, 0);
    press(set_one::f12);
    poll_like_the_run_loop();
    EXPECT_EQ(run_active, 0) << "the second press stops the run";
}

TEST_F(HotkeysTest, EscapeHeldWithF12StillRequestsTheStop)
{
    press(set_one::escape);
    press(set_one::f12);
    poll_like_the_run_loop();
    EXPECT_EQ(run_active, 0);
    EXPECT_EQ(stop_request, 1);
}

TEST_F(HotkeysTest, PausePressAndReleaseThenSecondPressResumes)
{
    backend.script = {set_one::p | RELEASE, set_one::p, set_one::p | RELEASE};
    press(set_one::p);
    poll_hotkeys(test_session);
    EXPECT_FALSE(backend.script_ran_out);
    EXPECT_TRUE(backend.script.empty());
    EXPECT_EQ(pause_latch, 0) << "the resuming press was released";
    EXPECT_EQ(backend.states, (std::vector<HostState>{HostState::paused, HostState::running}));

    // Every press acts: the third pauses again.
    backend.script = {set_one::p | RELEASE, set_one::p, set_one::p | RELEASE};
    press(set_one::p);
    poll_hotkeys(test_session);
    EXPECT_FALSE(backend.script_ran_out);
    EXPECT_EQ(backend.states.size(), 4u);
}

TEST_F(HotkeysTest, AnyOtherKeyReleasedEndsThePause)
{
    backend.script = {set_one::p | RELEASE, KEY_A, KEY_A | RELEASE};
    press(set_one::p);
    poll_hotkeys(test_session);
    EXPECT_FALSE(backend.script_ran_out);
    EXPECT_EQ(pause_latch, 0);
}

TEST_F(HotkeysTest, PauseWaitsWhileTheKeysAreHeld)
{
    // P stays down for two waits, then a key goes down and up while P is held (the latch
    // is not cleared then), then P goes up: that release ends the pause.
    backend.script = {KEY_A, KEY_A | RELEASE, set_one::p | RELEASE, KEY_A, KEY_A | RELEASE};
    press(set_one::p);
    poll_hotkeys(test_session);
    EXPECT_FALSE(backend.script_ran_out);
    EXPECT_TRUE(backend.script.empty());
}

TEST_F(HotkeysTest, EscapeDuringAPauseEndsItAndRequestsTheStop)
{
    backend.script = {set_one::p | RELEASE, set_one::escape, set_one::escape | RELEASE};
    press(set_one::p);
    poll_hotkeys(test_session);
    EXPECT_FALSE(backend.script_ran_out);
    EXPECT_EQ(stop_request, 1);
}

TEST_F(HotkeysTest, CtrlCDuringAPauseStopsTheRunLikeF12)
{
    backend.script = {set_one::p | RELEASE};  // then the script runs out: Ctrl+C
    press(set_one::p);
    EXPECT_EQ(poll_like_the_run_loop(), RunResult::interrupted);
    EXPECT_EQ(run_active, 0);
    EXPECT_EQ(keyboard_handler_installed, 0);
    EXPECT_EQ(interrupt_requested, 0);
    EXPECT_EQ(break_latch, 0) << "Ctrl+C is not F12's press";
}

// The run loop's attention: the poll runs after each servicing of host events and again
// after the next instruction for as long as the last poll acted.
TEST_F(HotkeysTest, AttentionPollsAgainWhileHotkeysAct)
{
    start_run_attention(0, test_session.frame_skip);
    mark_registers();
    press(set_one::f2);
    press(set_one::backspace);
    attend_to_host(test_session);
    EXPECT_TRUE(registers_were_reset());
    EXPECT_EQ(instructions_until_attention, 1u) << "F2 may act after the next instruction";
    attend_to_host(test_session);
    EXPECT_TRUE(std::filesystem::exists(folder.file("intro.bmp")));
    EXPECT_EQ(instructions_until_attention, 1u);
    attend_to_host(test_session);
    EXPECT_EQ(instructions_until_attention, INSTRUCTIONS_PER_CLOCK_READING)
        << "nothing acted: the keys cannot change before the next servicing";
}

TEST_F(HotkeysTest, AttentionDeliversQueuedKeysAndPollsThem)
{
    start_run_attention(0, test_session.frame_skip);
    attend_to_host(test_session);  // nothing held
    mark_registers();
    backend.arrived.push_back(set_one::backspace);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // a new millisecond
    attend_to_host(test_session);
    EXPECT_EQ(key_down[set_one::backspace], 1);
    EXPECT_TRUE(registers_were_reset());
}

TEST_F(HotkeysTest, CtrlCSeenByTheServicingStopsTheRunWithoutAHotkey)
{
    start_run_attention(0, test_session.frame_skip);
    attend_to_host(test_session);
    mark_registers();
    backend.arrived.push_back(set_one::backspace);
    interrupt_requested = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(attend_to_host(test_session), RunResult::interrupted);
    EXPECT_EQ(interrupt_requested, 0);
    EXPECT_FALSE(registers_were_reset()) << "no hotkey acts once the run has stopped";
}

}  // namespace
