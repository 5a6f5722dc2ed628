// The window's clicks: a left click on the picture while the debugger has control is
// kept, in the picture's pixels, for the console; clicks during a run, on the bars or of
// another button are not. SDL's dummy video driver gives a window without a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "devices/vga_adapter.h"
#include "host/window/window_backend.h"

namespace {

SDL_Event click_at(int x, int y, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

class WindowClick : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        window_ = make_window_backend("clicks.com");
        if (window_ == nullptr)
            GTEST_SKIP() << "SDL's dummy video driver cannot start";
        // The window opens at the first graphics mode, at 640 x 480 with mode 13h's picture.
        backend().video_mode_changed(AdapterMode::graphics);
    }
    void TearDown() override
    {
        window_.reset();
        ::unsetenv("SDL_VIDEODRIVER");
    }
    WindowBackend& backend() { return static_cast<WindowBackend&>(*window_); }

private:
    std::unique_ptr<Backend> window_;
};

TEST_F(WindowClick, AClickAtTheConsoleGivesThePicturesPixelOnce)
{
    backend().set_state(HostState::debugger);
    backend().handle(click_at(321, 241));
    EXPECT_EQ(backend().take_picture_click(), (PicturePoint{160, 100}));
    EXPECT_EQ(backend().take_picture_click(), std::nullopt);
    backend().handle(click_at(639, 479));
    EXPECT_EQ(backend().take_picture_click(), (PicturePoint{319, 199}));
}

TEST_F(WindowClick, ClicksDuringARunOrOfAnotherButtonAreNotKept)
{
    backend().set_state(HostState::running);
    backend().handle(click_at(10, 10));
    EXPECT_EQ(backend().take_picture_click(), std::nullopt);
    backend().set_state(HostState::debugger);
    backend().handle(click_at(10, 10, SDL_BUTTON_RIGHT));
    EXPECT_EQ(backend().take_picture_click(), std::nullopt);
}

}  // namespace
