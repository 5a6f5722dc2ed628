/*
 * Checks the keyboard from the controller's ports up to INT 16h. The controller is tested alone;
 * the other tests work on guest memory, where the BIOS data area holds the key buffer and the
 * shift state. Scan codes given to bios_keyboard_byte update the shift state and put translated
 * words into the buffer, and INT 16h peeks at or removes them. The data area must be initialised
 * first, as GuestMemory does, because the buffer's head and tail live there. Two tables list the
 * translations and what the older INT 16h functions make of extended keys.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bios/bios_data_area.h"
#include "bios/bios_keyboard.h"
#include "devices/guest_bytes.h"
#include "devices/keyboard_controller.h"

namespace {

struct GuestMemory {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(GUEST_MEMORY_BYTES);
    GuestMemory() { bda_initialise(bytes.data()); }
    std::uint8_t* data() { return bytes.data(); }
};

// feed() only queues bytes; service() moves the next one to port 0x60 and returns true when it
// did. It returns false while the last byte is unread, and also when the queue is empty. Bit 0 of
// the status at port 0x64 tells the two states apart: 0x15 with a byte unread, 0x14 without.
TEST(KeyboardController, DeliversOneByteAtATimeEachAfterTheLastWasRead)
{
    KeyboardController controller;
    EXPECT_EQ(controller.read(0x64), 0x14);
    for (const std::uint8_t code : {0x1E, 0x9E, 0xE0})
        controller.feed(code);
    EXPECT_TRUE(controller.service());
    EXPECT_EQ(controller.read(0x64), 0x15);  // output buffer full
    EXPECT_FALSE(controller.service());      // the first byte is not read yet
    EXPECT_EQ(controller.read(0x60), 0x1E);
    EXPECT_EQ(controller.read(0x64), 0x14);
    EXPECT_EQ(controller.read(0x60), 0x1E);  // the last byte stays readable
    EXPECT_TRUE(controller.service());
    EXPECT_EQ(controller.read(0x60), 0x9E);
    EXPECT_TRUE(controller.service());
    EXPECT_EQ(controller.read(0x60), 0xE0);
    EXPECT_FALSE(controller.service());
    EXPECT_EQ(controller.waiting(), 0u);
}

TEST(KeyboardBuffer, HoldsFifteenKeysAndWrapsAround)
{
    GuestMemory memory;
    std::uint8_t* m = memory.data();
    // The ring has 16 words but holds 15 keys, so that a full buffer differs from an empty one,
    // where head and tail are equal. Each round moves both by 15 places, so the next round starts
    // at another place and wraps elsewhere. The round in the high byte keeps old keys from passing
    // for new ones.
    for (int round = 0; round < 3; ++round) {  // the head and tail go round the ring
        for (std::uint16_t key = 1; key <= 15; ++key)
            ASSERT_TRUE(bios_keyboard_put(m, static_cast<std::uint16_t>(round << 8 | key)));
        EXPECT_FALSE(bios_keyboard_put(m, 0x9999));  // full: dropped
        for (std::uint16_t key = 1; key <= 15; ++key)
            ASSERT_EQ(bios_keyboard_get(m), round << 8 | key);
        EXPECT_EQ(bios_keyboard_get(m), std::nullopt);
    }
    // The pointers stay inside 0x1E-0x3C.
    for (int n = 0; n < 40; ++n) {
        // One key in and one out, 40 times, takes the pointers round the 16 places more than
        // twice. The first key is 0, which must still differ from an empty buffer.
        ASSERT_TRUE(bios_keyboard_put(m, static_cast<std::uint16_t>(n)));
        const std::uint16_t tail = load_word(m, bda::KEYBOARD_TAIL);
        ASSERT_TRUE(tail >= 0x1E && tail <= 0x3C && tail % 2 == 0) << tail;
        ASSERT_EQ(bios_keyboard_get(m), n);
    }
}

TEST(KeyboardBuffer, WordsLieInTheBiosDataArea)
{
    GuestMemory memory;
    bios_keyboard_put(memory.data(), 0x1E61);
    // Head and tail are offsets in segment 0x40, so 0x1E means the linear address 0x41E checked
    // below.
    EXPECT_EQ(load_word(memory.data(), bda::KEYBOARD_HEAD), 0x1E);
    EXPECT_EQ(load_word(memory.data(), bda::KEYBOARD_TAIL), 0x20);
    EXPECT_EQ(memory.bytes[0x41E], 0x61);  // ASCII first, scan code second
    EXPECT_EQ(memory.bytes[0x41F], 0x1E);
}

// One key press and the word it must give, scan code high and ASCII low; a word of 0 means that
// the press stores no key.
struct TranslationCase {
    std::uint8_t make;
    bool extended;
    std::uint8_t flags;
    std::uint16_t word;
};

// GoogleTest finds this by its name and argument type, and prints the case with it when a test
// fails. The int casts matter, since a std::uint8_t would be printed as a character.
void PrintTo(const TranslationCase& c, std::ostream* os)
{
    *os << std::hex << (c.extended ? "E0 " : "") << int{c.make} << " flags " << int{c.flags};
}

class Set1Translation : public testing::TestWithParam<TranslationCase> {};

TEST_P(Set1Translation, GivesTheUsLayoutsScanAndAscii)
{
    const TranslationCase& c = GetParam();
    EXPECT_EQ(translate_set1(c.make, c.extended, c.flags), c.word);
}

using namespace shift_flag;
// Caps Lock and Shift cancel each other on letters, and Num Lock and Shift do so on the keypad:
// 0x48 gives 0x4838 with Num Lock alone, but 0x4800 with both. The same code after the E0 prefix
// is a grey key, which ignores Num Lock and has 0xE0 as its low byte, or 0 with Alt.
INSTANTIATE_TEST_SUITE_P(
    Table, Set1Translation,
    testing::Values(TranslationCase{0x1E, false, 0, 0x1E61}, TranslationCase{0x1E, false, LEFT_SHIFT, 0x1E41},
                    TranslationCase{0x1E, false, CAPS_LOCK, 0x1E41},
                    TranslationCase{0x1E, false, CAPS_LOCK | RIGHT_SHIFT, 0x1E61},
                    TranslationCase{0x1E, false, CTRL, 0x1E01}, TranslationCase{0x1E, false, ALT, 0x1E00},
                    TranslationCase{0x02, false, 0, 0x0231}, TranslationCase{0x02, false, LEFT_SHIFT, 0x0221},
                    TranslationCase{0x02, false, CAPS_LOCK, 0x0231},  // Caps Lock leaves digits
                    TranslationCase{0x03, false, CTRL, 0x0300}, TranslationCase{0x02, false, CTRL, 0},
                    TranslationCase{0x02, false, ALT, 0x7800}, TranslationCase{0x35, false, LEFT_SHIFT, 0x353F},
                    TranslationCase{0x01, false, 0, 0x011B}, TranslationCase{0x1C, false, 0, 0x1C0D},
                    TranslationCase{0x39, false, ALT, 0x3920}, TranslationCase{0x3B, false, 0, 0x3B00},
                    TranslationCase{0x44, false, LEFT_SHIFT, 0x5D00}, TranslationCase{0x3B, false, CTRL, 0x5E00},
                    TranslationCase{0x44, false, ALT, 0x7100}, TranslationCase{0x58, false, 0, 0x8600},
                    TranslationCase{0x48, false, 0, 0x4800}, TranslationCase{0x48, false, NUM_LOCK, 0x4838},
                    TranslationCase{0x48, false, NUM_LOCK | LEFT_SHIFT, 0x4800},
                    TranslationCase{0x48, true, 0, 0x48E0}, TranslationCase{0x48, true, NUM_LOCK, 0x48E0},
                    TranslationCase{0x48, true, CTRL, 0x8DE0}, TranslationCase{0x48, true, ALT, 0x9800},
                    TranslationCase{0x1C, true, 0, 0xE00D}, TranslationCase{0x35, true, 0, 0xE02F},
                    TranslationCase{0x2A, false, 0, 0}, TranslationCase{0x3A, false, 0, 0},
                    TranslationCase{0x7F, false, 0, 0}));

// Sends the bytes through the interrupt's code, then empties the buffer. The shift state stays in
// memory, so a later call goes on from it. One call can yield at most 15 keys, as the buffer is
// read only after the last byte.
std::vector<std::uint16_t> keys_after(std::uint8_t* memory, const std::vector<std::uint8_t>& codes)
{
    for (const std::uint8_t code : codes)
        bios_keyboard_byte(memory, code);
    std::vector<std::uint16_t> keys;
    while (const std::optional<std::uint16_t> key = bios_keyboard_get(memory))
        keys.push_back(*key);
    return keys;
}

TEST(BiosKeyboardInterrupt, KeepsTheShiftStateAcrossBytes)
{
    GuestMemory memory;
    std::uint8_t* m = memory.data();
    // a, Shift+a, a again after the release, then the grey Up arrow with its prefix.
    EXPECT_EQ(keys_after(m, {0x1E, 0x9E, 0x2A, 0x1E, 0x9E, 0xAA, 0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8}),
              (std::vector<std::uint16_t>{0x1E61, 0x1E41, 0x1E61, 0x48E0}));
    EXPECT_EQ(m[bda::SHIFT_FLAGS], 0);
    // Caps Lock held (its make code repeats) toggles once; the prefix's fake shift is ignored.
    EXPECT_EQ(keys_after(m, {0x3A, 0x3A, 0xBA, 0x1E, 0xE0, 0x2A, 0xE0, 0x48, 0x1E}),
              (std::vector<std::uint16_t>{0x1E41, 0x48E0, 0x1E41}));
    // The last key above is the proof for the fake shift: had E0 2A counted as Shift, it would
    // have cancelled Caps Lock and given 0x1E61.
    EXPECT_EQ(m[bda::SHIFT_FLAGS], CAPS_LOCK);
    // Right Ctrl (E0 1D) is Ctrl too.
    EXPECT_EQ(keys_after(m, {0xE0, 0x1D, 0x2E, 0xE0, 0x9D, 0x2E}), (std::vector<std::uint16_t>{0x2E03, 0x2E43}));
    // Pause's sequence changes neither Ctrl nor Num Lock.
    EXPECT_EQ(keys_after(m, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x2E}), (std::vector<std::uint16_t>{0x2E43}));
    // Had Pause's 1D counted as Ctrl, the C above would have been 0x2E03; had its 45 counted as
    // Num Lock, that flag would be set here.
    EXPECT_EQ(m[bda::SHIFT_FLAGS], CAPS_LOCK);
}

// Makes one call with 0x55 in AL, a mark that shows whether the call has written to AL.
ServiceRegisters int16(std::uint8_t* memory, std::uint8_t function, ServiceOutcome expected = ServiceOutcome::done)
{
    ServiceRegisters regs;
    regs.ax = static_cast<std::uint16_t>(function << 8 | 0x55);
    EXPECT_EQ(bios_keyboard_call(memory, regs), expected) << int{function};
    return regs;
}

TEST(Int16, OnAnEmptyBufferReadWaitsAndStatusSetsZf)
{
    GuestMemory memory;
    // A call that has to wait leaves AX as it was, so the function number is still there when the
    // call is made again.
    for (const std::uint8_t function : {0x00, 0x10})
        EXPECT_EQ(int16(memory.data(), function, ServiceOutcome::wait).ax, function << 8 | 0x55);
    for (const std::uint8_t function : {0x01, 0x11}) {
        const ServiceRegisters regs = int16(memory.data(), function);
        EXPECT_TRUE(regs.zf);
        EXPECT_EQ(regs.ax, function << 8 | 0x55);
    }
}

TEST(Int16, StatusPeeksAndReadRemovesOnAFullBuffer)
{
    GuestMemory memory;
    std::uint8_t* m = memory.data();
    for (std::uint16_t n = 0; n < 15; ++n)
        bios_keyboard_put(m, static_cast<std::uint16_t>(0x1E61 + n));
    for (int twice = 0; twice < 2; ++twice) {
        const ServiceRegisters regs = int16(m, 0x01);
        EXPECT_FALSE(regs.zf);
        EXPECT_EQ(regs.ax, 0x1E61);
    }
    for (std::uint16_t n = 0; n < 15; ++n)
        EXPECT_EQ(int16(m, 0x00).ax, 0x1E61 + n);
    int16(m, 0x00, ServiceOutcome::wait);
}

struct CompatibleCase {
    std::uint16_t stored;
    std::optional<std::uint16_t> old_functions;  // what AH = 0 and 1 see; none: skipped
};

void PrintTo(const CompatibleCase& c, std::ostream* os) { *os << std::hex << c.stored; }

class Int16Extended : public testing::TestWithParam<CompatibleCase> {};

TEST_P(Int16Extended, OldFunctionsSeeExtendedKeysAsAnXtWould)
{
    // Each function gets a fresh buffer, because a read removes the key that the next one needs.
    for (const std::uint8_t function : {0x00, 0x01, 0x10, 0x11}) {
        GuestMemory memory;
        bios_keyboard_put(memory.data(), GetParam().stored);
        const bool extended = function >= 0x10;
        const std::optional<std::uint16_t> expected = extended ? GetParam().stored : GetParam().old_functions;
        if (expected) {
            EXPECT_EQ(int16(memory.data(), function).ax, *expected) << int{function};
            continue;
        }
        // Skipped: the key is dropped, so a read waits and a status call sees none.
        const bool read = (function & 1) == 0;
        // Of these four functions the even ones read and the odd ones ask for the status. Only the
        // status call reports through ZF.
        const ServiceRegisters regs = int16(memory.data(), function, read ? ServiceOutcome::wait : ServiceOutcome::done);
        EXPECT_EQ(regs.zf, !read);
        EXPECT_EQ(bios_keyboard_peek(memory.data()), std::nullopt);
    }
}

// The older functions turn the low byte 0xE0 into 0, and the grey Enter and slash into their
// main-block words. 0x8500 has no older form, so it is skipped.
INSTANTIATE_TEST_SUITE_P(Table, Int16Extended,
                         testing::Values(CompatibleCase{0x1E61, 0x1E61}, CompatibleCase{0x48E0, 0x4800},
                                         CompatibleCase{0xE00D, 0x1C0D}, CompatibleCase{0xE02F, 0x352F},
                                         CompatibleCase{0x8500, std::nullopt}, CompatibleCase{0x0E08, 0x0E08}));

TEST(Int16, ShiftFlagsAndUnknownFunctions)
{
    GuestMemory memory;
    memory.bytes[bda::SHIFT_FLAGS] = LEFT_SHIFT | NUM_LOCK;
    EXPECT_EQ(int16(memory.data(), 0x02).ax, 0x0200 | LEFT_SHIFT | NUM_LOCK);
    int16(memory.data(), 0x03, ServiceOutcome::unsupported);
}

}  // namespace
