// The terminal as the host screen and keyboard, when there is no display: during a free
// run the terminal goes raw, key bytes become set-1 make and break codes, and the
// picture is drawn with coloured half blocks (with -x, a text mode as text).
#pragma once

#include <chrono>
#include <string>

#include "host/backend.h"
#include "host/terminal/half_block_picture.h"
#include "devices/key_slot.h"

class TerminalBackend final : public Backend {
public:
    explicit TerminalBackend(ColourDepth depth);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    const char* name() const override { return "terminal"; }
    void poll_events() override;
    void wait_events(int timeout_ms) override;
    void present_frame() override;
    void video_mode_changed(AdapterMode mode) override;
    void capture_keys(bool capture) override;

private:
    using Clock = std::chrono::steady_clock;

    void read_key_bytes();
    void decode_key_bytes();
    void show_or_hide_picture();

    ColourDepth depth_;
    bool capturing_ = false;
    bool picture_shown_ = false;
    HostKeyEvents keys_;
    std::string pending_bytes_;
    Clock::time_point last_byte_time_{};
    std::string last_picture_;
    TerminalSize last_size_{0, 0};
};

// Whether the terminal takes 24-bit colours (COLORTERM says so) or 256.
ColourDepth terminal_colour_depth();
