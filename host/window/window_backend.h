// A window (SDL2) as the host screen, keyboard and pointer: it opens at the first
// graphics-mode entry (with -x, at the first frame) and shows the picture at its mode's
// size (shown_picture), as a 4:3 picture whatever the window's size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "host/backend.h"
#include "devices/key_slot.h"

class WindowBackend final : public Backend {
public:
    // SDL's video must already be started; the window is closed and SDL shut down at the end.
    explicit WindowBackend(std::string guest_name);
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    const char* name() const override { return "window"; }
    void poll_events() override;
    void wait_events(int timeout_ms) override;
    void present_frame() override;
    void video_mode_changed(AdapterMode mode) override;
    bool has_pointer() const override { return true; }
    void show_pointer(bool shown) override;
    void set_state(HostState state) override;
    void show_notice(const std::string& text) override;
    std::optional<PicturePoint> take_picture_click() override;

    // One event, as poll_events hands them on (tests give synthetic ones).
    void handle(const SDL_Event& event);

private:
    bool open_window();
    bool fit_texture(int width, int height);
    void show_picture();
    void note_click(int x, int y);
    std::string title() const;

    std::string guest_name_;
    HostState state_ = HostState::debugger;
    std::string notice_;  // shown in the title until the state changes
    HostKeyEvents keys_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0, texture_height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::optional<PicturePoint> click_;
};

// Starts SDL's video and gives the window backend, or nothing when SDL cannot start.
std::unique_ptr<Backend> make_window_backend(const char* guest_name);
