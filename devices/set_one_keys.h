// PC keyboard set-1 scan codes: the one set of key names, and the one place where a key
// event becomes the bytes the keyboard sends (the 0xE0 prefix included).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One key as the keyboard controller names it: the key number (make code, bit 7 clear)
// and whether it is an extended key, sent after the 0xE0 prefix byte.
struct SetOneKey {
    std::uint8_t code;
    bool extended;

    bool operator==(const SetOneKey&) const = default;
};

// Key numbers that the backends, the keyboard handler and the hotkeys name.
namespace set_one {
constexpr std::uint8_t escape = 0x01;
constexpr std::uint8_t backspace = 0x0E;
constexpr std::uint8_t tab = 0x0F;
constexpr std::uint8_t p = 0x19;
constexpr std::uint8_t enter = 0x1C;
constexpr std::uint8_t left_ctrl = 0x1D;
constexpr std::uint8_t space = 0x39;
constexpr std::uint8_t f1 = 0x3B;
constexpr std::uint8_t f2 = 0x3C;
constexpr std::uint8_t f5 = 0x3F;
constexpr std::uint8_t f6 = 0x40;
constexpr std::uint8_t f10 = 0x44;
constexpr std::uint8_t f11 = 0x57;
constexpr std::uint8_t f12 = 0x58;
constexpr std::uint8_t home = 0x47;
constexpr std::uint8_t up = 0x48;
constexpr std::uint8_t page_up = 0x49;
constexpr std::uint8_t left = 0x4B;
constexpr std::uint8_t right = 0x4D;
constexpr std::uint8_t end = 0x4F;
constexpr std::uint8_t down = 0x50;
constexpr std::uint8_t page_down = 0x51;
constexpr std::uint8_t insert = 0x52;
constexpr std::uint8_t del = 0x53;
constexpr std::uint8_t extended_prefix = 0xE0;
constexpr std::uint8_t break_bit = 0x80;

constexpr SetOneKey plain(std::uint8_t code) { return {code, false}; }
constexpr SetOneKey extended(std::uint8_t code) { return {code, true}; }
}  // namespace set_one

enum class KeyAction : std::uint8_t { press, release };

// The bytes the keyboard sends for one key event: the prefix for an extended key, then
// the key number with bit 7 set on a release.
struct ScanCodeBytes {
    std::array<std::uint8_t, 2> bytes;
    std::size_t count;
};

constexpr ScanCodeBytes scan_code_bytes(SetOneKey key, KeyAction action)
{
    const auto code = static_cast<std::uint8_t>(
        action == KeyAction::release ? key.code | set_one::break_bit : key.code);
    if (key.extended)
        return {{set_one::extended_prefix, code}, 2};
    return {{code, 0}, 1};
}
