/*
 * Tries the richest display first and falls back step by step, from environment variables to a
 * window, then to terminal checks, then to null.
 */
#include "host/backend_choice.h"

#include <cstdlib>
#include <unistd.h>

#include "host/terminal/terminal_backend.h"
#include "host/window/window_backend.h"

namespace {

bool display_available()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as no display.
        return value != nullptr && value[0] != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

std::unique_ptr<Backend> choose_backend(const char* guest_name)
{
    // A null window is not an error: control falls through to the terminal test.
    if (display_available())
        if (std::unique_ptr<Backend> window = make_window_backend(guest_name))
            return window;
    if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0)
        return std::make_unique<TerminalBackend>(terminal_colour_depth());
    return nullptr;  // headless
}
