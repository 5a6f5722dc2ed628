#include "host/terminal/terminal_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devices/vga/shown_picture.h"
#include "devices/vga/vga.h"
#include "host/terminal/terminal_key_decoder.h"
#include "host/terminal/terminal_mode.h"

namespace {

constexpr const char* HIDE_CURSOR = "\x1B[?25l";  // the first frame clears the screen
constexpr const char* CLEAR_AND_SHOW_CURSOR = "\x1B[0m\x1B[2J\x1B[H\x1B[?25h";
constexpr const char* RESET_SCREEN_AFTER_CRASH = "\x1B[0m\x1B[?25h\r\n";

// Straight to the terminal, after whatever the console left in the stdio buffer.
void write_out(std::string_view text)
{
    std::fflush(stdout);
    while (!text.empty()) {
        const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

TerminalSize terminal_size()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {80, 24};
    return {size.ws_col, size.ws_row};
}

}  // namespace

ColourDepth terminal_colour_depth()
{
    const char* colour_term = std::getenv("COLORTERM");
    if (colour_term != nullptr &&
        (std::strstr(colour_term, "truecolor") != nullptr ||
         std::strstr(colour_term, "24bit") != nullptr))
        return ColourDepth::true_colour;
    return ColourDepth::palette_256;
}

TerminalBackend::TerminalBackend(ColourDepth depth) : depth_(depth)
{
    set_raw_mode_screen_restore(RESET_SCREEN_AFTER_CRASH);
}

TerminalBackend::~TerminalBackend() { capture_keys(false); }

void TerminalBackend::poll_events()
{
    if (!capturing_)
        return;  // the console reads standard input itself
    keys_.begin_batch();
    read_key_bytes();
    decode_key_bytes();
}

void TerminalBackend::read_key_bytes()
{
    char buffer[256];
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0)
            return;
        pending_bytes_.append(buffer, static_cast<std::size_t>(count));
        last_byte_time_ = Clock::now();
    }
}

void TerminalBackend::decode_key_bytes()
{
    if (pending_bytes_.empty())
        return;
    const bool input_complete =
        Clock::now() - last_byte_time_ >= std::chrono::milliseconds(ESCAPE_TIMEOUT_MS);
    std::vector<TerminalEvent> events;
    pending_bytes_.erase(0, decode_terminal_input(pending_bytes_, input_complete, events));
    for (const TerminalEvent& event : events) {
        if (event.interrupt) {
            interrupt_requested = 1;
            continue;
        }
        // A terminal reports no releases: every key is pressed and let go at once (the
        // release reaches the guest with the next batch).
        keys_.press(event.key);
        keys_.release(event.key);
    }
}

void TerminalBackend::wait_events(int timeout_ms)
{
    if (!capturing_) {
        if (timeout_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        return;
    }
    // A cut-off escape sequence is decided after its timeout, so wait no longer than that.
    if (!pending_bytes_.empty() && timeout_ms > ESCAPE_TIMEOUT_MS)
        timeout_ms = ESCAPE_TIMEOUT_MS;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, timeout_ms);
}

void TerminalBackend::present_frame()
{
    if (!picture_shown_)
        return;
    const TerminalSize size = terminal_size();
    std::string picture;
    if (size.columns != last_size_.columns || size.rows != last_size_.rows) {
        picture = "\x1B[0m\x1B[2J";
        last_size_ = size;
        last_picture_.clear();
    }
    std::string frame;
    if (pc_vga != nullptr) {
        const std::optional<VgaText> text = vga_text(*pc_vga);
        frame = text ? text_screen(*text, size, depth_) : half_block_picture(shown_picture(), size, depth_);
    } else {
        frame = half_block_picture(vga_window, dac_colours(), size, depth_);
    }
    if (frame == last_picture_)
        return;  // a still picture costs the terminal nothing
    picture += frame;
    write_out(picture);
    last_picture_ = std::move(frame);
}

void TerminalBackend::video_mode_changed(AdapterMode /*mode*/) { show_or_hide_picture(); }

void TerminalBackend::capture_keys(bool capture)
{
    if (capture == capturing_)
        return;
    if (capture && !enter_raw_mode())
        return;
    capturing_ = capture;
    pending_bytes_.clear();
    keys_.begin_batch();  // releases still held back go to whichever handler is in place
    show_or_hide_picture();
    if (!capture)
        leave_raw_mode();
}

// The picture has the terminal while keys are captured and the adapter is in graphics
// mode; the console gets it back, cleared, otherwise.
void TerminalBackend::show_or_hide_picture()
{
    const bool wanted = capturing_ && (pc_vga != nullptr || adapter_mode() == AdapterMode::graphics);
    if (wanted == picture_shown_)
        return;
    picture_shown_ = wanted;
    last_picture_.clear();
    last_size_ = {0, 0};
    write_out(wanted ? HIDE_CURSOR : CLEAR_AND_SHOW_CURSOR);
    if (wanted)
        present_frame();
}
