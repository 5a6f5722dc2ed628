// What the host under the virtual PC provides: a window, a terminal, or nothing.
// Only host/window/ and host/terminal/ know about SDL or terminals; the core sees this interface.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "devices/vga_adapter.h"
#include "host/picture_point.h"

enum class HostState : std::uint8_t { debugger, running, paused };

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;

    // Collects pending host events: keys are delivered to the interrupt-9 slot (through
    // HostKeyEvents), the window's close button sets quit_requested. Never blocks.
    virtual void poll_events() = 0;

    // Waits up to timeout_ms for a host event (used by the console's line input and the
    // pause), without spinning; returns early when one arrives. Standard input is
    // watched by the caller, not here.
    virtual void wait_events(int timeout_ms) = 0;

    // Whether present_frame shows anything: frames are drawn and counted only then.
    virtual bool shows_picture() const { return true; }

    // Shows the picture (shown_picture: the subset's window or the -x VGA's frame).
    virtual void present_frame() {}

    // The adapter changed mode (the window opens at the first graphics entry).
    virtual void video_mode_changed(AdapterMode /*mode*/) {}

    // A mouse pointer exists only in the window.
    virtual bool has_pointer() const { return false; }
    virtual void show_pointer(bool /*shown*/) {}

    // The window title shows the guest's name and this state.
    virtual void set_state(HostState /*state*/) {}

    // What a hotkey did (F2, F5, F6), in a few words: the window shows it in its title
    // until the state next changes. The console line is the caller's.
    virtual void show_notice(const std::string& /*text*/) {}

    // The last click on the picture while the debugger has control, in the picture's
    // pixels, taken once; clicks at other times are not kept.
    virtual std::optional<PicturePoint> take_picture_click() { return std::nullopt; }

    // A free run takes the keys (the terminal goes raw); false gives them back.
    virtual void capture_keys(bool /*capture*/) {}
};

// The backend in use; a headless one until main chooses another.
Backend& host_backend();
void set_host_backend(Backend* backend);  // nullptr: back to headless

// Set by the window's close button: the program ends through the end sequence.
inline volatile std::sig_atomic_t quit_requested = 0;
// Set by Ctrl+C (SIGINT): a run stops like F12; at the prompt the program ends.
inline volatile std::sig_atomic_t interrupt_requested = 0;
