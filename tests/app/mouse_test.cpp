/*
 * Checks when a Mouse shows and hides the pointer, by counting the calls that reach a recording
 * backend, with and without a driver. Some tests call a local Mouse directly; others publish one
 * through the global mouse pointer, which entering graphics mode acts on. Each backend is declared
 * before the Mouse that uses it, so it is destroyed after it and can still record the final hide.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/mouse.h"
#include "app/display_modes.h"
#include "cpu/engine/memory.h"
#include "tests/support/recording_backend.h"

namespace {

// The program-wide Mouse for one test, as main owns it.
struct ProgramMouse {
    std::optional<Mouse> object;
    ProgramMouse()
    {
        object.emplace();
        mouse = &*object;
    }
    // Clears the global before the object dies, so mouse never points at a destroyed Mouse. A
    // second call, from the destructor after a test has called it, finds the optional empty and
    // does nothing.
    void destroy()
    {
        mouse = nullptr;
        object.reset();
    }
    ~ProgramMouse() { destroy(); }
    ProgramMouse(const ProgramMouse&) = delete;
    ProgramMouse& operator=(const ProgramMouse&) = delete;
};

class MouseCursor : public testing::Test {
protected:
    void TearDown() override { set_display_buffer(nullptr); }
};

TEST_F(MouseCursor, ConstructionRecordsWhetherADriverAnswers)
{
    {
        ScopedBackend host(true);
        const Mouse m;
        EXPECT_EQ(m.present, 1);
        EXPECT_EQ(m.shown, 0);
        EXPECT_EQ(m.show_allowed, 1);
    }
    ScopedBackend host(false);
    const Mouse m;
    EXPECT_EQ(m.present, 0);
}

TEST_F(MouseCursor, ShowsAtTheFirstGraphicsEntryOnlyAndHidesOnceAtTheEnd)
{
    ScopedBackend host(true);
    ProgramMouse program;
    enter_graphics_mode();
    EXPECT_TRUE(host.backend.pointer_visible);
    EXPECT_EQ(program.object->shown, 1);

    // Back to text and into mode 0x13 again: the reset hides the cursor, nothing shows it.
    enter_text_mode();
    EXPECT_TRUE(host.backend.pointer_visible);  // text mode leaves the mouse alone
    enter_graphics_mode();
    EXPECT_FALSE(host.backend.pointer_visible);
    EXPECT_EQ(host.backend.pointer_shows, 1);

    // Earlier mode entries may have hidden the pointer too, so the final hide is measured as a
    // difference from this count.
    const int hides_before_end = host.backend.pointer_hides;
    program.destroy();
    EXPECT_EQ(host.backend.pointer_hides, hides_before_end + 1);
    EXPECT_EQ(host.backend.pointer_shows, 1);
}

TEST_F(MouseCursor, WithoutADriverOnlyTheResetsAreMade)
{
    ScopedBackend host(false);
    ProgramMouse program;
    enter_graphics_mode();
    enter_graphics_mode();
    program.destroy();
    EXPECT_EQ(host.backend.pointer_shows, 0);
    EXPECT_EQ(host.backend.pointer_hides, 0);
}

TEST_F(MouseCursor, AHideWithNothingToHideCostsTheNextShow)
{
    ScopedBackend host(true);
    Mouse m;
    m.hide_cursor();
    // The unmatched hide leaves a debt: show_allowed goes 1 to 0, the next show only brings it
    // back to 1, and the one after reaches the backend.
    EXPECT_EQ(m.show_allowed, 0);
    m.show_cursor();  // only pays the debt
    EXPECT_EQ(m.shown, 0);
    EXPECT_EQ(m.show_allowed, 1);
    EXPECT_EQ(host.backend.pointer_shows, 0);
    m.show_cursor();
    EXPECT_EQ(m.shown, 1);
    EXPECT_EQ(host.backend.pointer_shows, 1);

    m.hide_cursor();
    EXPECT_EQ(m.shown, 0);
    EXPECT_EQ(m.show_allowed, 1);
    EXPECT_FALSE(host.backend.pointer_visible);
}

TEST_F(MouseCursor, AShowWhileShownOnlyAllowsTheNext)
{
    ScopedBackend host(true);
    Mouse m;
    m.show_cursor();
    m.show_cursor();
    EXPECT_EQ(host.backend.pointer_shows, 1);
    EXPECT_EQ(m.show_allowed, 1);
}

TEST_F(MouseCursor, WithoutAMouseObjectTheStepOnlyResets)
{
    ScopedBackend host(true);
    ASSERT_EQ(mouse, nullptr);
    enter_graphics_mode();
    EXPECT_EQ(host.backend.pointer_shows, 0);
    // This one hide comes from the mode entry itself, as no Mouse exists to ask for it.
    EXPECT_EQ(host.backend.pointer_hides, 1);
}

}  // namespace
