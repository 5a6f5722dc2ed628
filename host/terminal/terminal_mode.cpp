#include "host/terminal/terminal_mode.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

// Read by the signal handler, so plain data set before the terminal goes raw.
termios saved_settings{};
volatile std::sig_atomic_t raw = 0;
const char* volatile screen_restore = "";

constexpr std::array fatal_signals = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                                      SIGFPE,  SIGILL, SIGABRT, SIGPIPE};
struct sigaction previous_actions[fatal_signals.size()];
bool handlers_installed = false;

// Async-signal-safe: only tcsetattr and write.
void restore_terminal(bool restore_screen)
{
    if (raw == 0)
        return;
    raw = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    if (!restore_screen)
        return;
    const char* text = screen_restore;
    if (const std::size_t length = std::strlen(text); length > 0) {
        const ssize_t written = write(STDOUT_FILENO, text, length);
        static_cast<void>(written);  // nothing more can be done for the screen
    }
}

void restore_at_exit() { restore_terminal(true); }

void restore_then_reraise(int signal_number)
{
    restore_terminal(true);
    for (std::size_t i = 0; i < fatal_signals.size(); ++i)
        if (fatal_signals[i] == signal_number)
            sigaction(signal_number, &previous_actions[i], nullptr);
    // Blocked while this handler runs: it is taken, with the previous action, on return.
    raise(signal_number);
}

void install_restore_handlers()
{
    if (handlers_installed)
        return;
    handlers_installed = true;
    std::atexit(restore_at_exit);
    struct sigaction action {};
    action.sa_handler = restore_then_reraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < fatal_signals.size(); ++i)
        sigaction(fatal_signals[i], &action, &previous_actions[i]);
}

}  // namespace

bool enter_raw_mode()
{
    if (raw != 0)
        return true;
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0)
        return false;
    install_restore_handlers();
    saved_settings = settings;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 0;  // reads return at once with what is there
    settings.c_cc[VTIME] = 0;
    raw = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
        raw = 0;
        return false;
    }
    return true;
}

void leave_raw_mode() { restore_terminal(false); }

void set_raw_mode_screen_restore(const char* text) { screen_restore = text; }
