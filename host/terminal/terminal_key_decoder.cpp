#include "host/terminal/terminal_key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr char ESC = '\x1B';
// A number in a sequence stops growing once it reaches this, past every key's number
// (ESC [ 24 ~ is the largest): a long one cannot overflow.
constexpr int NUMBER_LIMIT = 1000;

using set_one::extended;
using set_one::plain;

// The key of each printable character on a US keyboard; shifted characters give the key
// they are on (Shift itself is not sent).
constexpr std::array<std::uint8_t, 128> character_keys = [] {
    std::array<std::uint8_t, 128> keys{};
    const auto put = [&keys](std::string_view characters, std::uint8_t code) {
        for (char c : characters)
            keys[static_cast<unsigned char>(c)] = code;
    };
    put("1!", 0x02); put("2@", 0x03); put("3#", 0x04); put("4$", 0x05); put("5%", 0x06);
    put("6^", 0x07); put("7&", 0x08); put("8*", 0x09); put("9(", 0x0A); put("0)", 0x0B);
    put("-_", 0x0C); put("=+", 0x0D);
    put("qQ", 0x10); put("wW", 0x11); put("eE", 0x12); put("rR", 0x13); put("tT", 0x14);
    put("yY", 0x15); put("uU", 0x16); put("iI", 0x17); put("oO", 0x18); put("pP", 0x19);
    put("[{", 0x1A); put("]}", 0x1B);
    put("aA", 0x1E); put("sS", 0x1F); put("dD", 0x20); put("fF", 0x21); put("gG", 0x22);
    put("hH", 0x23); put("jJ", 0x24); put("kK", 0x25); put("lL", 0x26); put(";:", 0x27);
    put("'\"", 0x28); put("`~", 0x29); put("\\|", 0x2B);
    put("zZ", 0x2C); put("xX", 0x2D); put("cC", 0x2E); put("vV", 0x2F); put("bB", 0x30);
    put("nN", 0x31); put("mM", 0x32); put(",<", 0x33); put(".>", 0x34); put("/?", 0x35);
    put(" ", set_one::space);
    put("\t", set_one::tab);
    put("\r\n", set_one::enter);
    put("\x08\x7F", set_one::backspace);
    return keys;
}();

std::optional<SetOneKey> character_key(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= character_keys.size() || character_keys[byte] == 0)
        return std::nullopt;
    return plain(character_keys[byte]);
}

// ESC [ n ~ (VT220): the editing keys and the function keys by number.
std::optional<SetOneKey> tilde_key(int number)
{
    switch (number) {
    case 1: case 7: return extended(set_one::home);
    case 2: return extended(set_one::insert);
    case 3: return extended(set_one::del);
    case 4: case 8: return extended(set_one::end);
    case 5: return extended(set_one::page_up);
    case 6: return extended(set_one::page_down);
    case 11: case 12: case 13: case 14: case 15:
        return plain(static_cast<std::uint8_t>(set_one::f1 + number - 11));
    case 17: case 18: case 19: case 20: case 21:
        return plain(static_cast<std::uint8_t>(set_one::f1 + 5 + number - 17));
    case 23: return plain(set_one::f11);
    case 24: return plain(set_one::f12);
    default: return std::nullopt;
    }
}

// The final letter of ESC [ x or ESC O x (xterm): cursor keys and F1-F4.
std::optional<SetOneKey> letter_key(char final)
{
    switch (final) {
    case 'A': return extended(set_one::up);
    case 'B': return extended(set_one::down);
    case 'C': return extended(set_one::right);
    case 'D': return extended(set_one::left);
    case 'H': return extended(set_one::home);
    case 'F': return extended(set_one::end);
    case 'M': return extended(set_one::enter);
    case 'Z': return plain(set_one::tab);
    case 'P': case 'Q': case 'R': case 'S':
        return plain(static_cast<std::uint8_t>(set_one::f1 + final - 'P'));
    default: return std::nullopt;
    }
}

struct Sequence {
    std::size_t length;  // 0: cut off, more bytes are needed
    std::optional<SetOneKey> key;
};

// A control sequence after ESC [: parameter bytes, then one final byte. Modifier
// parameters (ESC [ 15 ; 2 ~ for Shift+F5) are read past: only the key counts.
Sequence control_sequence(std::string_view input)
{
    std::size_t i = 2;
    if (i < input.size() && input[i] == '[') {
        // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
        if (i + 1 >= input.size())
            return {0, std::nullopt};
        const char final = input[i + 1];
        if (final >= 'A' && final <= 'E')
            return {i + 2, plain(static_cast<std::uint8_t>(set_one::f1 + final - 'A'))};
        return {i + 2, std::nullopt};
    }
    int first_number = 0;
    bool in_first = true;
    for (; i < input.size(); ++i) {
        const char c = input[i];
        if (c >= '0' && c <= '9') {
            if (in_first && first_number < NUMBER_LIMIT)
                first_number = first_number * 10 + (c - '0');
        } else if (c >= 0x20 && c <= 0x3F) {
            in_first = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            return {i + 1, c == '~' ? tilde_key(first_number) : letter_key(c)};
        } else {
            return {i, std::nullopt};  // not a sequence byte: the sequence is broken here
        }
    }
    return {0, std::nullopt};
}

}  // namespace

std::size_t decode_terminal_input(std::string_view input, bool input_complete,
                                  std::vector<TerminalEvent>& events)
{
    const auto add_key = [&events](std::optional<SetOneKey> key) {
        if (key)
            events.push_back({*key, false});
    };
    std::size_t used = 0;
    while (used < input.size()) {
        const std::string_view rest = input.substr(used);
        if (rest[0] == '\x03') {
            events.push_back({{0, false}, true});
            used += 1;
            continue;
        }
        if (rest[0] != ESC) {
            add_key(character_key(rest[0]));
            used += 1;
            continue;
        }
        if (rest.size() == 1) {
            if (!input_complete)
                return used;
            add_key(plain(set_one::escape));
            return used + 1;
        }
        if (rest[1] == '[' || rest[1] == 'O') {
            Sequence sequence{0, std::nullopt};
            if (rest[1] == '[')
                sequence = control_sequence(rest);
            else if (rest.size() > 2)
                sequence = {3, letter_key(rest[2])};
            if (sequence.length == 0) {
                if (!input_complete)
                    return used;
                // Nothing more came: ESC was pressed on its own, then [ or O.
                add_key(plain(set_one::escape));
                used += 1;
                continue;
            }
            add_key(sequence.key);
            used += sequence.length;
            continue;
        }
        if (rest[1] == ESC) {
            add_key(plain(set_one::escape));
            used += 1;
            continue;
        }
        // ESC before a character is Alt with that key; Alt is not sent.
        used += 1;
    }
    return used;
}
