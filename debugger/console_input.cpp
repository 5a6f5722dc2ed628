#include "debugger/console_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include "host/backend.h"
#include "host/clock.h"

namespace {

// How long one wait on standard input lasts before the window's events are looked at.
constexpr int INPUT_WAIT_MS = 10;

int input_fd = STDIN_FILENO;
std::string buffered;
std::size_t next_char = 0;
bool input_ended = false;

bool clicks_taken = false;
bool empty_line_awaited = false;
std::optional<PicturePoint> prompt_click;

std::uint32_t ctrl_c_forgiven_until = 0;
bool ctrl_c_forgiven = false;

bool end_asked()
{
    if (interrupt_requested != 0 && ctrl_c_forgiven) {
        if (static_cast<std::int32_t>(clock_ms() - ctrl_c_forgiven_until) < 0)
            interrupt_requested = 0;
        else
            ctrl_c_forgiven = false;
    }
    return interrupt_requested != 0 || quit_requested != 0;
}

// Waits for more bytes without spinning: a poll on the descriptor with a timeout, and the
// backend's events between two polls. False when no more input will come.
bool fill_buffer()
{
    std::fflush(stdout);
    while (!input_ended && !end_asked()) {
        pollfd watched{input_fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, INPUT_WAIT_MS);
        if (ready > 0) {
            char chunk[4096];
            const ssize_t got = ::read(input_fd, chunk, sizeof chunk);
            if (got > 0) {
                buffered.erase(0, next_char);
                next_char = 0;
                buffered.append(chunk, static_cast<std::size_t>(got));
                return true;
            }
            if (got == 0 || errno != EINTR)
                input_ended = true;
        } else if (ready < 0 && errno != EINTR) {
            input_ended = true;
        }
        // No keyboard handler of ours is installed at the console: the window's keys go
        // to the system's handler, which drops them.
        host_backend().poll_events();
        if (const auto click = host_backend().take_picture_click(); click && clicks_taken && empty_line_awaited) {
            prompt_click = click;
            buffered.erase(0, next_char);
            next_char = 0;
            buffered += '\n';
            return true;
        }
    }
    return false;
}

// The next character without taking it; EOF when the input has ended.
int peek_char()
{
    if (next_char == buffered.size() && !fill_buffer())
        return EOF;
    return static_cast<unsigned char>(buffered[next_char]);
}

void take_char() { ++next_char; }

bool is_white_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hex_digit_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Line ends included, waiting for more input as needed; returns the next character.
int skip_white_space()
{
    int c = peek_char();
    while (is_white_space(c)) {
        take_char();
        c = peek_char();
    }
    return c;
}

}  // namespace

void forgive_ctrl_c_until(std::uint32_t ms)
{
    ctrl_c_forgiven_until = ms;
    ctrl_c_forgiven = true;
}

bool read_console_line(std::string& line)
{
    line.clear();
    empty_line_awaited = true;
    int c = peek_char();
    empty_line_awaited = false;
    if (c == EOF)
        return false;
    for (; c != EOF; c = peek_char()) {
        take_char();
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    return true;
}

NumberRead read_hex_number(int max_digits, std::uint32_t& value)
{
    int c = skip_white_space();
    if (c == EOF)
        return NumberRead::end_of_input;
    std::uint32_t number = 0;
    int digits = 0;
    for (; digits < max_digits && hex_digit_value(c) >= 0; ++digits) {
        number = number * 16 + static_cast<std::uint32_t>(hex_digit_value(c));
        take_char();
        if (digits + 1 < max_digits)
            c = peek_char();
    }
    if (digits == 0)
        return NumberRead::not_a_number;
    value = number;
    return NumberRead::number;
}

bool read_console_word(std::string& word)
{
    word.clear();
    int c = skip_white_space();
    if (c == EOF)
        return false;
    for (; c != EOF && !is_white_space(c); c = peek_char()) {
        take_char();
        word += static_cast<char>(c);
    }
    return true;
}

std::string peek_console_word()
{
    std::string word;
    int c = skip_white_space();
    // fill_buffer keeps what is not taken, so the word stays at next_char as it grows.
    while (c != EOF && !is_white_space(c)) {
        word += static_cast<char>(c);
        if (next_char + word.size() == buffered.size() && !fill_buffer())
            break;
        c = static_cast<unsigned char>(buffered[next_char + word.size()]);
    }
    return word;
}

void take_chars(std::size_t count) { next_char = std::min(next_char + count, buffered.size()); }

bool take_hex_digit(std::uint32_t& digit)
{
    const int value = hex_digit_value(peek_char());
    if (value < 0)
        return false;
    take_char();
    digit = static_cast<std::uint32_t>(value);
    return true;
}

bool take_char_if(char expected)
{
    if (peek_char() != static_cast<unsigned char>(expected))
        return false;
    take_char();
    return true;
}

void discard_rest_of_line()
{
    for (int c = peek_char(); c != EOF; c = peek_char()) {
        take_char();
        if (c == '\n')
            return;
    }
}

void take_picture_clicks(bool on)
{
    clicks_taken = on;
    prompt_click.reset();
}

std::optional<PicturePoint> take_prompt_click() { return std::exchange(prompt_click, std::nullopt); }

void set_console_input(int fd)
{
    input_fd = fd;
    buffered.clear();
    next_char = 0;
    input_ended = false;
}
