#include "bios/bios_keyboard.h"

#include <array>
#include <optional>

#include "bios/bios_data_area.h"
#include "devices/set_one_keys.h"

namespace {

// One key of the US layout: the words it gives alone, with Shift, Ctrl and Alt; 0 where
// the combination gives nothing. Letters take Caps Lock, the keypad Num Lock.
struct KeyWords {
    std::uint16_t normal, shift, ctrl, alt;
    enum class Lock : std::uint8_t { none, caps, num } lock = Lock::none;
};

constexpr KeyWords letter(std::uint8_t code, char lower)
{
    const auto scan = static_cast<std::uint16_t>(code << 8);
    return {static_cast<std::uint16_t>(scan | lower), static_cast<std::uint16_t>(scan | (lower - 0x20)),
            static_cast<std::uint16_t>(scan | (lower - 0x60)), scan, KeyWords::Lock::caps};
}

constexpr KeyWords pad(std::uint16_t normal, std::uint16_t shift, std::uint16_t ctrl, std::uint16_t alt)
{
    return {normal, shift, ctrl, alt, KeyWords::Lock::num};
}

// Function key n (1-10): the scan code alone, then in the Shift, Ctrl and Alt blocks.
constexpr KeyWords function_key(int n)
{
    return {static_cast<std::uint16_t>((0x3A + n) << 8), static_cast<std::uint16_t>((0x53 + n) << 8),
            static_cast<std::uint16_t>((0x5D + n) << 8), static_cast<std::uint16_t>((0x67 + n) << 8)};
}

// Indexed by make code, as the IBM AT BIOS has them.
constexpr std::array<KeyWords, 0x59> KEYS = {{
    /* 00 */ {0, 0, 0, 0},
    /* 01 Esc */ {0x011B, 0x011B, 0x011B, 0x0100},
    /* 02 1 */ {0x0231, 0x0221, 0, 0x7800},
    /* 03 2 */ {0x0332, 0x0340, 0x0300, 0x7900},
    /* 04 3 */ {0x0433, 0x0423, 0, 0x7A00},
    /* 05 4 */ {0x0534, 0x0524, 0, 0x7B00},
    /* 06 5 */ {0x0635, 0x0625, 0, 0x7C00},
    /* 07 6 */ {0x0736, 0x075E, 0x071E, 0x7D00},
    /* 08 7 */ {0x0837, 0x0826, 0, 0x7E00},
    /* 09 8 */ {0x0938, 0x092A, 0, 0x7F00},
    /* 0A 9 */ {0x0A39, 0x0A28, 0, 0x8000},
    /* 0B 0 */ {0x0B30, 0x0B29, 0, 0x8100},
    /* 0C - */ {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    /* 0D = */ {0x0D3D, 0x0D2B, 0, 0x8300},
    /* 0E Backspace */ {0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    /* 0F Tab */ {0x0F09, 0x0F00, 0x9400, 0xA500},
    /* 10 */ letter(0x10, 'q'), letter(0x11, 'w'), letter(0x12, 'e'), letter(0x13, 'r'),
    /* 14 */ letter(0x14, 't'), letter(0x15, 'y'), letter(0x16, 'u'), letter(0x17, 'i'),
    /* 18 */ letter(0x18, 'o'), letter(0x19, 'p'),
    /* 1A [ */ {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    /* 1B ] */ {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    /* 1C Enter */ {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    /* 1D Ctrl */ {0, 0, 0, 0},
    /* 1E */ letter(0x1E, 'a'), letter(0x1F, 's'), letter(0x20, 'd'), letter(0x21, 'f'),
    /* 22 */ letter(0x22, 'g'), letter(0x23, 'h'), letter(0x24, 'j'), letter(0x25, 'k'),
    /* 26 */ letter(0x26, 'l'),
    /* 27 ; */ {0x273B, 0x273A, 0, 0x2700},
    /* 28 ' */ {0x2827, 0x2822, 0, 0x2800},
    /* 29 ` */ {0x2960, 0x297E, 0, 0x2900},
    /* 2A left Shift */ {0, 0, 0, 0},
    /* 2B \ */ {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    /* 2C */ letter(0x2C, 'z'), letter(0x2D, 'x'), letter(0x2E, 'c'), letter(0x2F, 'v'),
    /* 30 */ letter(0x30, 'b'), letter(0x31, 'n'), letter(0x32, 'm'),
    /* 33 , */ {0x332C, 0x333C, 0, 0x3300},
    /* 34 . */ {0x342E, 0x343E, 0, 0x3400},
    /* 35 / */ {0x352F, 0x353F, 0, 0x3500},
    /* 36 right Shift */ {0, 0, 0, 0},
    /* 37 keypad * */ {0x372A, 0x372A, 0x9600, 0x3700},
    /* 38 Alt */ {0, 0, 0, 0},
    /* 39 Space */ {0x3920, 0x3920, 0x3920, 0x3920},
    /* 3A Caps Lock */ {0, 0, 0, 0},
    /* 3B F1 */ function_key(1), function_key(2), function_key(3), function_key(4),
    /* 3F F5 */ function_key(5), function_key(6), function_key(7), function_key(8),
    /* 43 F9 */ function_key(9), function_key(10),
    /* 45 Num Lock */ {0, 0, 0, 0},
    /* 46 Scroll Lock */ {0, 0, 0, 0},
    /* 47 Home */ pad(0x4700, 0x4737, 0x7700, 0),
    /* 48 Up */ pad(0x4800, 0x4838, 0x8D00, 0),
    /* 49 PgUp */ pad(0x4900, 0x4939, 0x8400, 0),
    /* 4A keypad - */ {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    /* 4B Left */ pad(0x4B00, 0x4B34, 0x7300, 0),
    /* 4C keypad 5 */ pad(0x4C00, 0x4C35, 0x8F00, 0),
    /* 4D Right */ pad(0x4D00, 0x4D36, 0x7400, 0),
    /* 4E keypad + */ {0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    /* 4F End */ pad(0x4F00, 0x4F31, 0x7500, 0),
    /* 50 Down */ pad(0x5000, 0x5032, 0x9100, 0),
    /* 51 PgDn */ pad(0x5100, 0x5133, 0x7600, 0),
    /* 52 Ins */ pad(0x5200, 0x5230, 0x9200, 0),
    /* 53 Del */ pad(0x5300, 0x532E, 0x9300, 0),
    /* 54-56 */ {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    /* 57 F11 */ {0x8500, 0x8700, 0x8900, 0x8B00},
    /* 58 F12 */ {0x8600, 0x8800, 0x8A00, 0x8C00},
}};

constexpr std::uint8_t SHIFTS = shift_flag::LEFT_SHIFT | shift_flag::RIGHT_SHIFT;
constexpr std::uint8_t E1_PREFIX_SEEN = 0x01;  // bits of 0x496
constexpr std::uint8_t E0_PREFIX_SEEN = 0x02;

// The grey keys after 0xE0: the keypad's navigation keys (ASCII 0xE0, Alt moves them to
// scan + 0x50), keypad Enter and keypad "/" (scan 0xE0 and 0x35 as ASCII-less codes).
std::uint16_t translate_grey(std::uint8_t make, std::uint8_t flags)
{
    const bool ctrl = flags & shift_flag::CTRL;
    const bool alt = flags & shift_flag::ALT;
    if (make == 0x1C)
        return alt ? 0xA600 : ctrl ? 0xE00A : 0xE00D;
    if (make == 0x35)
        return alt ? 0xA400 : ctrl ? 0x9500 : 0xE02F;
    if (make < 0x47 || make > 0x53 || make == 0x4A || make == 0x4C || make == 0x4E)
        return 0;
    if (alt)
        return static_cast<std::uint16_t>((make + 0x50) << 8);
    const std::uint16_t scan = ctrl ? static_cast<std::uint16_t>(KEYS[make].ctrl & 0xFF00)
                                    : static_cast<std::uint16_t>(make << 8);
    return scan | 0xE0;
}

// The bit of 0x417 a shift key holds, the bit of 0x417 a lock key toggles.
std::uint8_t held_bit(std::uint8_t make)
{
    switch (make) {
    case 0x2A: return shift_flag::LEFT_SHIFT;
    case 0x36: return shift_flag::RIGHT_SHIFT;
    case 0x1D: return shift_flag::CTRL;
    case 0x38: return shift_flag::ALT;
    default: return 0;
    }
}

std::uint8_t toggled_bit(std::uint8_t make)
{
    switch (make) {
    case 0x3A: return shift_flag::CAPS_LOCK;
    case 0x45: return shift_flag::NUM_LOCK;
    case 0x46: return shift_flag::SCROLL_LOCK;
    default: return 0;
    }
}

// Functions 0 and 1 see the extended keys as the PC/XT BIOS would, or not at all.
std::optional<std::uint16_t> as_compatible_key(std::uint16_t key)
{
    const int scan = key >> 8;
    const int ascii = key & 0xFF;
    if (scan == 0xE0)
        return static_cast<std::uint16_t>((ascii == 0x2F ? 0x3500 : 0x1C00) | ascii);
    if (scan > 0x84)
        return std::nullopt;
    if (ascii == 0xE0 && scan != 0)
        return static_cast<std::uint16_t>(key & 0xFF00);
    return key;
}

// The next key that the asking function can see; keys it cannot are dropped from the buffer.
std::optional<std::uint16_t> next_key(std::uint8_t* memory, bool extended)
{
    while (const std::optional<std::uint16_t> key = bios_keyboard_peek(memory)) {
        if (extended)
            return key;
        if (const std::optional<std::uint16_t> compatible = as_compatible_key(*key))
            return compatible;
        bios_keyboard_get(memory);
    }
    return std::nullopt;
}

}  // namespace

std::uint16_t translate_set1(std::uint8_t make, bool extended, std::uint8_t flags)
{
    if (extended)
        return translate_grey(make, flags);
    if (make >= KEYS.size())
        return 0;
    const KeyWords& key = KEYS[make];
    if (flags & shift_flag::ALT)
        return key.alt;
    if (flags & shift_flag::CTRL)
        return key.ctrl;
    bool shifted = (flags & SHIFTS) != 0;
    if ((key.lock == KeyWords::Lock::caps && (flags & shift_flag::CAPS_LOCK)) ||
        (key.lock == KeyWords::Lock::num && (flags & shift_flag::NUM_LOCK)))
        shifted = !shifted;
    return shifted ? key.shift : key.normal;
}

void bios_keyboard_byte(std::uint8_t* memory, std::uint8_t code)
{
    std::uint8_t& status = memory[bda::KEYBOARD_STATUS];
    if (code == set_one::extended_prefix) {
        status |= E0_PREFIX_SEEN;
        return;
    }
    // Pause sends E1 1D 45 E1 9D C5 and nothing on release; the BIOS's pause is not
    // provided, so the sequence is dropped whole rather than seen as Ctrl and Num Lock.
    if (code == 0xE1) {
        status |= E1_PREFIX_SEEN;
        return;
    }
    if (status & E1_PREFIX_SEEN) {
        if ((code & 0x7F) == 0x45)
            status &= static_cast<std::uint8_t>(~E1_PREFIX_SEEN);
        return;
    }
    const bool extended = status & E0_PREFIX_SEEN;
    status &= static_cast<std::uint8_t>(~E0_PREFIX_SEEN);

    const auto make = static_cast<std::uint8_t>(code & ~set_one::break_bit);
    const bool released = code & set_one::break_bit;
    std::uint8_t& flags = memory[bda::SHIFT_FLAGS];
    std::uint8_t& down = memory[bda::KEYS_DOWN];

    // The keyboard's fake shifts around grey keys (E0 2A, E0 AA, E0 36, E0 B6) change nothing.
    if (extended && (make == 0x2A || make == 0x36))
        return;
    if (const std::uint8_t bit = held_bit(make)) {
        // Right Ctrl and right Alt (after 0xE0) hold the same bits as the left ones.
        flags = static_cast<std::uint8_t>(released ? flags & ~bit : flags | bit);
        return;
    }
    if (const std::uint8_t bit = toggled_bit(make)) {
        // A held lock key repeats its make code; only the first press toggles.
        if (released) {
            down &= static_cast<std::uint8_t>(~bit);
        } else if ((down & bit) == 0) {
            down |= bit;
            flags ^= bit;
        }
        return;
    }
    if (released)
        return;
    if (const std::uint16_t key = translate_set1(make, extended, flags))
        bios_keyboard_put(memory, key);
}

ServiceOutcome bios_keyboard_call(std::uint8_t* memory, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x00:
    case 0x10: {
        const std::optional<std::uint16_t> key = next_key(memory, regs.ah() == 0x10);
        if (!key)
            return ServiceOutcome::wait;
        bios_keyboard_get(memory);
        regs.ax = *key;
        return ServiceOutcome::done;
    }
    case 0x01:
    case 0x11: {
        const std::optional<std::uint16_t> key = next_key(memory, regs.ah() == 0x11);
        regs.zf = !key;
        if (key)
            regs.ax = *key;
        return ServiceOutcome::done;
    }
    case 0x02:
        regs.set_al(memory[bda::SHIFT_FLAGS]);
        return ServiceOutcome::done;
    case 0x05:
        regs.set_al(bios_keyboard_put(memory, regs.cx) ? 0 : 1);
        return ServiceOutcome::done;
    case 0x12: {
        // AH: the lock keys held (0x418's bits 4-6), and Ctrl and Alt, which the buffer
        // does not tell left from right, as the left ones.
        const std::uint8_t flags = memory[bda::SHIFT_FLAGS];
        const auto held = static_cast<std::uint8_t>((memory[bda::KEYS_DOWN] & 0x70) |
                                                    ((flags & shift_flag::CTRL) ? 0x01 : 0) |
                                                    ((flags & shift_flag::ALT) ? 0x02 : 0));
        regs.ax = static_cast<std::uint16_t>(held << 8 | flags);
        return ServiceOutcome::done;
    }
    default:
        return ServiceOutcome::unsupported;
    }
}
