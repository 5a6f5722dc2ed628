/*
 * Moves the interrupt vector, the installed flag and the backend's key capture together.
 */
#include "app/keyboard_capture.h"

#include "app/keyboard_handler.h"
#include "host/backend.h"
#include "cpu/engine/run_flags.h"

void install_keyboard_handler_once()
{
    // A second install would overwrite the saved vector with keyboard_handler itself.
    if (keyboard_handler_installed)
        return;
    install_keyboard_handler();
    keyboard_handler_installed = 1;
    host_backend().capture_keys(true);
}

void remove_keyboard_handler()
{
    restore_keyboard_handler();
    keyboard_handler_installed = 0;
    host_backend().capture_keys(false);
}
