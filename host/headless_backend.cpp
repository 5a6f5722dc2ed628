#include <chrono>
#include <thread>

#include "host/backend.h"

namespace {

// No window and no terminal: no picture, no keys, no pointer. Tests deliver scan codes
// to the interrupt-9 slot directly.
class HeadlessBackend final : public Backend {
public:
    const char* name() const override { return "headless"; }
    bool shows_picture() const override { return false; }
    void poll_events() override {}
    void wait_events(int timeout_ms) override
    {
        // Nothing can arrive; waiting still takes the time so that callers do not spin.
        if (timeout_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    }
};

HeadlessBackend headless;
Backend* current = &headless;

}  // namespace

Backend& host_backend() { return *current; }

void set_host_backend(Backend* backend) { current = backend != nullptr ? backend : &headless; }
