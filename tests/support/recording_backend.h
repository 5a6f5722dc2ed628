// A backend for tests: records what the virtual PC tells the host, and can offer a pointer.
#pragma once

#include <vector>

#include "host/backend.h"

struct RecordingBackend final : Backend {
    bool pointer = false;
    bool pointer_visible = false;
    int pointer_shows = 0;  // show_pointer(true) calls
    int pointer_hides = 0;  // show_pointer(false) calls, the driver's resets included
    std::vector<AdapterMode> mode_changes;

    explicit RecordingBackend(bool with_pointer = false) : pointer(with_pointer) {}

    const char* name() const override { return "recording"; }
    void poll_events() override {}
    void wait_events(int) override {}
    void video_mode_changed(AdapterMode mode) override { mode_changes.push_back(mode); }
    bool has_pointer() const override { return pointer; }
    void show_pointer(bool shown) override
    {
        pointer_visible = shown;
        ++(shown ? pointer_shows : pointer_hides);
    }
};

// Installs a RecordingBackend for the scope of a test and puts the headless one back.
struct ScopedBackend {
    RecordingBackend backend;
    explicit ScopedBackend(bool with_pointer = false) : backend(with_pointer) { set_host_backend(&backend); }
    ~ScopedBackend() { set_host_backend(nullptr); }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;
};
