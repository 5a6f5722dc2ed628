// Turns the bytes a terminal sends for key presses into set-1 keys: plain characters,
// Backspace, Enter, and the escape sequences of xterm, VT220 and the Linux console for
// the function and cursor keys.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "devices/set_one_keys.h"

// One key press seen on the terminal, or Ctrl+C (which raw mode delivers as a byte).
struct TerminalEvent {
    SetOneKey key;
    bool interrupt;

    bool operator==(const TerminalEvent&) const = default;
};

// How long a lone ESC waits for the rest of an escape sequence before it counts as the
// Escape key.
constexpr int ESCAPE_TIMEOUT_MS = 40;

// Decodes bytes from the start of input into events appended to events; returns how many
// bytes were used. An escape sequence cut off at the end of input is left unused unless
// input_complete says that no more bytes are coming soon: its ESC is then the Escape key.
std::size_t decode_terminal_input(std::string_view input, bool input_complete,
                                  std::vector<TerminalEvent>& events);
