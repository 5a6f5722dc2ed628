/*
 * Translates SDL scancodes, which name a key's physical position and not its character, into set-1
 * keys. A readable list of pairs is turned at compile time into a table indexed by scancode, and
 * the one function visible outside reads that table. Nothing here changes at run time, so there is
 * no set-up call and no order to keep. To support another key, add a pair to the list; the table
 * follows by itself.
 */
#include "host/window/sdl_key_map.h"

#include <array>

namespace {

// One pair of the list. The key carries the plain or extended distinction as well as the number,
// because the number alone is ambiguous: 0x1C is Return when plain and keypad Enter when extended,
// and 0x47 is keypad 7 when plain and Home when extended.
struct KeyMapping {
    SDL_Scancode scancode;
    SetOneKey key;
};

using set_one::extended;
using set_one::plain;

// SDL numbers keys by their USB usage, the PC keyboard by the set-1 key number; the
// extended keys are the ones an XT keyboard did not have (the right-hand Ctrl and Alt,
// the separate cursor block, keypad Enter and slash).
constexpr std::array key_map = {
    KeyMapping{SDL_SCANCODE_ESCAPE, plain(0x01)},
    KeyMapping{SDL_SCANCODE_1, plain(0x02)},
    KeyMapping{SDL_SCANCODE_2, plain(0x03)},
    KeyMapping{SDL_SCANCODE_3, plain(0x04)},
    KeyMapping{SDL_SCANCODE_4, plain(0x05)},
    KeyMapping{SDL_SCANCODE_5, plain(0x06)},
    KeyMapping{SDL_SCANCODE_6, plain(0x07)},
    KeyMapping{SDL_SCANCODE_7, plain(0x08)},
    KeyMapping{SDL_SCANCODE_8, plain(0x09)},
    KeyMapping{SDL_SCANCODE_9, plain(0x0A)},
    KeyMapping{SDL_SCANCODE_0, plain(0x0B)},
    KeyMapping{SDL_SCANCODE_MINUS, plain(0x0C)},
    KeyMapping{SDL_SCANCODE_EQUALS, plain(0x0D)},
    KeyMapping{SDL_SCANCODE_BACKSPACE, plain(0x0E)},
    KeyMapping{SDL_SCANCODE_TAB, plain(0x0F)},
    KeyMapping{SDL_SCANCODE_Q, plain(0x10)},
    KeyMapping{SDL_SCANCODE_W, plain(0x11)},
    KeyMapping{SDL_SCANCODE_E, plain(0x12)},
    KeyMapping{SDL_SCANCODE_R, plain(0x13)},
    KeyMapping{SDL_SCANCODE_T, plain(0x14)},
    KeyMapping{SDL_SCANCODE_Y, plain(0x15)},
    KeyMapping{SDL_SCANCODE_U, plain(0x16)},
    KeyMapping{SDL_SCANCODE_I, plain(0x17)},
    KeyMapping{SDL_SCANCODE_O, plain(0x18)},
    KeyMapping{SDL_SCANCODE_P, plain(0x19)},
    KeyMapping{SDL_SCANCODE_LEFTBRACKET, plain(0x1A)},
    KeyMapping{SDL_SCANCODE_RIGHTBRACKET, plain(0x1B)},
    KeyMapping{SDL_SCANCODE_RETURN, plain(0x1C)},
    KeyMapping{SDL_SCANCODE_LCTRL, plain(0x1D)},
    KeyMapping{SDL_SCANCODE_A, plain(0x1E)},
    KeyMapping{SDL_SCANCODE_S, plain(0x1F)},
    KeyMapping{SDL_SCANCODE_D, plain(0x20)},
    KeyMapping{SDL_SCANCODE_F, plain(0x21)},
    KeyMapping{SDL_SCANCODE_G, plain(0x22)},
    KeyMapping{SDL_SCANCODE_H, plain(0x23)},
    KeyMapping{SDL_SCANCODE_J, plain(0x24)},
    KeyMapping{SDL_SCANCODE_K, plain(0x25)},
    KeyMapping{SDL_SCANCODE_L, plain(0x26)},
    KeyMapping{SDL_SCANCODE_SEMICOLON, plain(0x27)},
    KeyMapping{SDL_SCANCODE_APOSTROPHE, plain(0x28)},
    KeyMapping{SDL_SCANCODE_GRAVE, plain(0x29)},
    KeyMapping{SDL_SCANCODE_LSHIFT, plain(0x2A)},
    KeyMapping{SDL_SCANCODE_BACKSLASH, plain(0x2B)},
    KeyMapping{SDL_SCANCODE_NONUSHASH, plain(0x2B)},
    KeyMapping{SDL_SCANCODE_Z, plain(0x2C)},
    KeyMapping{SDL_SCANCODE_X, plain(0x2D)},
    KeyMapping{SDL_SCANCODE_C, plain(0x2E)},
    KeyMapping{SDL_SCANCODE_V, plain(0x2F)},
    KeyMapping{SDL_SCANCODE_B, plain(0x30)},
    KeyMapping{SDL_SCANCODE_N, plain(0x31)},
    KeyMapping{SDL_SCANCODE_M, plain(0x32)},
    KeyMapping{SDL_SCANCODE_COMMA, plain(0x33)},
    KeyMapping{SDL_SCANCODE_PERIOD, plain(0x34)},
    KeyMapping{SDL_SCANCODE_SLASH, plain(0x35)},
    KeyMapping{SDL_SCANCODE_RSHIFT, plain(0x36)},
    KeyMapping{SDL_SCANCODE_KP_MULTIPLY, plain(0x37)},
    KeyMapping{SDL_SCANCODE_LALT, plain(0x38)},
    KeyMapping{SDL_SCANCODE_SPACE, plain(0x39)},
    KeyMapping{SDL_SCANCODE_CAPSLOCK, plain(0x3A)},
    KeyMapping{SDL_SCANCODE_F1, plain(0x3B)},
    KeyMapping{SDL_SCANCODE_F2, plain(0x3C)},
    KeyMapping{SDL_SCANCODE_F3, plain(0x3D)},
    KeyMapping{SDL_SCANCODE_F4, plain(0x3E)},
    KeyMapping{SDL_SCANCODE_F5, plain(0x3F)},
    KeyMapping{SDL_SCANCODE_F6, plain(0x40)},
    KeyMapping{SDL_SCANCODE_F7, plain(0x41)},
    KeyMapping{SDL_SCANCODE_F8, plain(0x42)},
    KeyMapping{SDL_SCANCODE_F9, plain(0x43)},
    KeyMapping{SDL_SCANCODE_F10, plain(0x44)},
    KeyMapping{SDL_SCANCODE_NUMLOCKCLEAR, plain(0x45)},
    KeyMapping{SDL_SCANCODE_SCROLLLOCK, plain(0x46)},
    KeyMapping{SDL_SCANCODE_KP_7, plain(0x47)},
    KeyMapping{SDL_SCANCODE_KP_8, plain(0x48)},
    KeyMapping{SDL_SCANCODE_KP_9, plain(0x49)},
    KeyMapping{SDL_SCANCODE_KP_MINUS, plain(0x4A)},
    KeyMapping{SDL_SCANCODE_KP_4, plain(0x4B)},
    KeyMapping{SDL_SCANCODE_KP_5, plain(0x4C)},
    KeyMapping{SDL_SCANCODE_KP_6, plain(0x4D)},
    KeyMapping{SDL_SCANCODE_KP_PLUS, plain(0x4E)},
    KeyMapping{SDL_SCANCODE_KP_1, plain(0x4F)},
    KeyMapping{SDL_SCANCODE_KP_2, plain(0x50)},
    KeyMapping{SDL_SCANCODE_KP_3, plain(0x51)},
    KeyMapping{SDL_SCANCODE_KP_0, plain(0x52)},
    KeyMapping{SDL_SCANCODE_KP_PERIOD, plain(0x53)},
    KeyMapping{SDL_SCANCODE_NONUSBACKSLASH, plain(0x56)},
    KeyMapping{SDL_SCANCODE_F11, plain(0x57)},
    KeyMapping{SDL_SCANCODE_F12, plain(0x58)},
    KeyMapping{SDL_SCANCODE_KP_ENTER, extended(0x1C)},
    KeyMapping{SDL_SCANCODE_RCTRL, extended(0x1D)},
    KeyMapping{SDL_SCANCODE_KP_DIVIDE, extended(0x35)},
    KeyMapping{SDL_SCANCODE_PRINTSCREEN, extended(0x37)},
    KeyMapping{SDL_SCANCODE_RALT, extended(0x38)},
    KeyMapping{SDL_SCANCODE_HOME, extended(0x47)},
    KeyMapping{SDL_SCANCODE_UP, extended(0x48)},
    KeyMapping{SDL_SCANCODE_PAGEUP, extended(0x49)},
    KeyMapping{SDL_SCANCODE_LEFT, extended(0x4B)},
    KeyMapping{SDL_SCANCODE_RIGHT, extended(0x4D)},
    KeyMapping{SDL_SCANCODE_END, extended(0x4F)},
    KeyMapping{SDL_SCANCODE_DOWN, extended(0x50)},
    KeyMapping{SDL_SCANCODE_PAGEDOWN, extended(0x51)},
    KeyMapping{SDL_SCANCODE_INSERT, extended(0x52)},
    KeyMapping{SDL_SCANCODE_DELETE, extended(0x53)},
    KeyMapping{SDL_SCANCODE_LGUI, extended(0x5B)},
    KeyMapping{SDL_SCANCODE_RGUI, extended(0x5C)},
    KeyMapping{SDL_SCANCODE_APPLICATION, extended(0x5D)},
};

// Indexed by scancode, so that a key event costs one look-up.
constexpr auto by_scancode = [] {
    // Entries start out empty, so a scancode missing from the list, such as SDL_SCANCODE_PAUSE,
    // stays without a key. Two scancodes may share a key, as BACKSLASH and NONUSHASH both give
    // 0x2B. The same scancode listed twice would compile without complaint, and the later pair
    // would win.
    std::array<std::optional<SetOneKey>, SDL_NUM_SCANCODES> table{};
    for (const KeyMapping& mapping : key_map)
        table[mapping.scancode] = mapping.key;
    // All of this runs in the compiler, because the result is constexpr: a listed scancode outside
    // the array would stop the build instead of writing out of bounds.
    return table;
}();

}  // namespace

// Gives the key for a scancode, or nothing when the list has none, so the caller must check before
// using the result. Press and release are not told apart here: the same scancode gives the same
// key for both.
std::optional<SetOneKey> set_one_key_for(SDL_Scancode scancode)
{
    // The scancode is used directly as an array index below, so values outside the table must be
    // turned away first. SDL_NUM_SCANCODES is itself one past the last valid index, hence >= and
    // not >.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return std::nullopt;
    // An unlisted scancode needs no case of its own, since its entry is already empty.
    return by_scancode[scancode];
}
