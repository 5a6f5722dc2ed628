// Console input: whole lines, and hexadecimal numbers read the way the C library's
// "%04X" and "%02X" read them, from one buffer over standard input. While it waits, the
// window stays live and Ctrl+C or the window's close button end the wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/picture_point.h"

enum class NumberRead { number, not_a_number, end_of_input };

// Reads one whole line, without its line end, however long it is. False at the end of
// input, or when Ctrl+C or the window's close button ask the program to end.
bool read_console_line(std::string& line);

// A run that Ctrl+C stopped: a Ctrl+C in the second after this moment (a key held, or
// pressed twice) is the same one and does not end the program at the prompt.
void forgive_ctrl_c_until(std::uint32_t ms);

// Skips white space, line ends included, waiting for more input as needed, then reads at
// most max_digits hexadecimal digits. Anything else stays unread: a character that is not
// a digit gives not_a_number and value keeps what it held.
NumberRead read_hex_number(int max_digits, std::uint32_t& value);

// Skips white space, line ends included, then reads the characters up to the next white
// space, which stays unread. False at the end of input.
bool read_console_word(std::string& word);

// Skips white space, line ends included, then gives the characters up to the next white
// space without taking them; empty at the end of input.
std::string peek_console_word();
// Takes that many characters (after a peek that saw them).
void take_chars(std::size_t count);

// Takes the next character when it is expected, without skipping anything first.
bool take_char_if(char expected);
// Takes the next character when it is a hexadecimal digit, its value in digit.
bool take_hex_digit(std::uint32_t& digit);

// Throws away what is left of the current line, its line end included.
void discard_rest_of_line();

// While on (at the console's prompt), a click on the window's picture while a line is
// awaited and none of it typed ends the wait as an empty line, and the click is kept for
// take_prompt_click.
void take_picture_clicks(bool on);
std::optional<PicturePoint> take_prompt_click();

// Reads from another descriptor from now on, with nothing buffered (tests use a pipe).
void set_console_input(int fd);
