/*
 * Drives the VGA colour table through its I/O ports and compares the result with the expected
 * components. Port 0x3C8 sets the entry to write, 0x3C7 the entry to read, and 0x3C9 carries red,
 * green and blue in turn. The write tests look at the table through dac_colours(), the read tests
 * take the components back through 0x3C9. The adapter's state outlives a test, so each one resets
 * it before its first port access.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devices/ports.h"
#include "devices/vga_adapter.h"

namespace {

struct PortWrite {
    std::uint16_t port;
    std::uint8_t value;
};

struct ExpectedEntry {
    int entry;
    DacColour colour;
};

// The expected entries also name components the writes must leave alone: these hold the default
// palette's values, so a change of that palette changes the cases too.
struct DacWriteCase {
    const char* name;
    std::vector<PortWrite> writes;
    std::vector<ExpectedEntry> expected;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of
// DacWriteCase; a failure then shows the case's name.
void PrintTo(const DacWriteCase& c, std::ostream* os) { *os << c.name; }

class DacWrites : public testing::TestWithParam<DacWriteCase> {};

// The writes run in order, as the place within an entry carries over from one to the next. With
// 0x3C8=7, 10, 0x3C7=0, 20, 30, the 10 goes to red of entry 7, then 20 replaces it and 30 goes to
// green; blue stays 42.
TEST_P(DacWrites, LeaveTheColourTable)
{
    adapter_reset();
    for (const PortWrite& write : GetParam().writes)
        io_write_byte(write.port, write.value);
    for (const ExpectedEntry& expected : GetParam().expected) {
        const DacColour& colour = dac_colours()[expected.entry];
        EXPECT_EQ(colour.red, expected.colour.red) << "entry " << expected.entry;
        EXPECT_EQ(colour.green, expected.colour.green) << "entry " << expected.entry;
        EXPECT_EQ(colour.blue, expected.colour.blue) << "entry " << expected.entry;
    }
}

// Default palette: entry 1 is (0, 0, 42), entry 2 (0, 42, 0), entry 6 (42, 21, 0), entry 7 (42, 42, 42).
INSTANTIATE_TEST_SUITE_P(
    Table, DacWrites,
    testing::Values(
        DacWriteCase{"ThreeComponentsFillOneEntry",
                     {{0x3C8, 5}, {0x3C9, 10}, {0x3C9, 20}, {0x3C9, 30}},
                     {{5, {10, 20, 30}}, {6, {42, 21, 0}}}},
        DacWriteCase{"AFourthComponentStartsTheNextEntry",
                     {{0x3C8, 1}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}, {0x3C9, 4}},
                     {{1, {1, 2, 3}}, {2, {4, 42, 0}}}},
        DacWriteCase{"TheIndexWrapsAfter255",
                     {{0x3C8, 255}, {0x3C9, 7}, {0x3C9, 8}, {0x3C9, 9}, {0x3C9, 11}, {0x3C9, 12}, {0x3C9, 13}},
                     {{255, {7, 8, 9}}, {0, {11, 12, 13}}}},
        DacWriteCase{"OnlyTheLowSixBitsAreKept",
                     {{0x3C8, 3}, {0x3C9, 0xFF}, {0x3C9, 0x40}, {0x3C9, 0x7F}},
                     {{3, {63, 0, 63}}}},
        DacWriteCase{"ANewWriteIndexRestartsAtRed",
                     {{0x3C8, 2}, {0x3C9, 50}, {0x3C8, 7}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}},
                     {{2, {50, 42, 0}}, {7, {1, 2, 3}}}},
        DacWriteCase{"SettingTheReadIndexRestartsTheWritesToo",
                     {{0x3C8, 7}, {0x3C9, 10}, {0x3C7, 0}, {0x3C9, 20}, {0x3C9, 30}},
                     {{7, {20, 30, 42}}, {0, {0, 0, 0}}}},
        DacWriteCase{"OtherPortsDoNotReachTheDac",
                     {{0x3C6, 1}, {0x3CA, 9}, {0x3C8, 1}, {0x3C0, 9}, {0x3C9, 9}},
                     {{1, {9, 0, 42}}}}),
    [](const testing::TestParamInfo<DacWriteCase>& info) { return info.param.name; });

TEST(Dac, ReadsReturnTheComponentsOfTheReadIndexAndMoveOn)
{
    adapter_reset();
    io_write_byte(0x3C8, 9);
    for (const std::uint8_t component : {1, 2, 3, 4, 5, 6})
        io_write_byte(0x3C9, component);
    // The six writes have moved on to entry 11; this goes back to red of entry 9.
    io_write_byte(0x3C7, 9);
    std::vector<int> read;
    for (int n = 0; n < 7; ++n)
        read.push_back(io_read_byte(0x3C9));
    // Entry 9, entry 10, then red of entry 11 (default (21, 63, 21)).
    EXPECT_EQ(read, (std::vector<int>{1, 2, 3, 4, 5, 6, 21}));
}

TEST(Dac, TheReadIndexWrapsAfter255)
{
    adapter_reset();
    io_write_byte(0x3C8, 255);
    for (const std::uint8_t component : {4, 5, 6})
        io_write_byte(0x3C9, component);
    io_write_byte(0x3C7, 255);
    std::vector<int> read;
    for (int n = 0; n < 6; ++n)
        read.push_back(io_read_byte(0x3C9));
    // The three zeros are entry 0, black by default.
    EXPECT_EQ(read, (std::vector<int>{4, 5, 6, 0, 0, 0}));
    EXPECT_EQ(io_read_byte(0x3C9), 0);  // entry 1's red
    EXPECT_EQ(io_read_byte(0x3C9), 0);
    EXPECT_EQ(io_read_byte(0x3C9), 42);  // entry 1's blue
}

TEST(Dac, AWordWritePutsTheLowByteOnThePortAndTheHighByteOnTheNext)
{
    adapter_reset();
    io_write_word(0x3C8, 0x2A05);  // write index 5, then red = 0x2A
    io_write_byte(0x3C9, 0x11);
    io_write_byte(0x3C9, 0x12);
    EXPECT_EQ(dac_colours()[5].red, 0x2A);
    EXPECT_EQ(dac_colours()[5].green, 0x11);
    EXPECT_EQ(dac_colours()[5].blue, 0x12);

    // On 0x3C9 the high byte goes to 0x3CA, which is not the DAC.
    io_write_word(0x3C9, 0x3F01);
    io_write_byte(0x3C9, 2);
    io_write_byte(0x3C9, 3);
    // Entry 5 was complete, so the 01 of 0x3F01 is red of entry 6. Had 0x3F reached the DAC as
    // well, green would be 63 and blue 2.
    EXPECT_EQ(dac_colours()[6].red, 1);
    EXPECT_EQ(dac_colours()[6].green, 2);
    EXPECT_EQ(dac_colours()[6].blue, 3);
}

}  // namespace
