// The MPU-401's answers in UART mode, and the MIDI stream cut into messages.
#include <gtest/gtest.h>

#include <vector>

#include "devices/sound/midi_parser.h"
#include "devices/sound/mpu401.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds one byte at a time and copies the message out as soon as feed returns true, before the
// next byte can change the parser. Bytes of a message still unfinished at the end give nothing.
std::vector<Bytes> messages_of(const Bytes& stream)
{
    MidiParser parser;
    std::vector<Bytes> messages;
    for (const std::uint8_t b : stream)
        if (parser.feed(b))
            messages.push_back(parser.message());
    return messages;
}

struct StreamCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> messages;
};

class MidiStream : public testing::TestWithParam<StreamCase> {};

TEST_P(MidiStream, CutsIntoMessages) { EXPECT_EQ(messages_of(GetParam().stream), GetParam().messages); }

// In running_status the 90 stays in force, so the bare pair 47 50 comes out as 90 47 50. A
// real-time byte comes out at once, ahead of the message it interrupts: F8 arrives between 45 and
// 64, yet precedes 90 45 64, whose data is kept.
INSTANTIATE_TEST_SUITE_P(
    Parser, MidiStream,
    testing::Values(
        StreamCase{"running_status", {0x90, 0x45, 0x64, 0x47, 0x50, 0x45, 0x00},
                   {{0x90, 0x45, 0x64}, {0x90, 0x47, 0x50}, {0x90, 0x45, 0x00}}},
        StreamCase{"one_data_byte", {0xC1, 0x05, 0x06, 0xD1, 0x40}, {{0xC1, 0x05}, {0xC1, 0x06}, {0xD1, 0x40}}},
        StreamCase{"real_time_inside_a_message", {0x90, 0x45, 0xF8, 0x64, 0x46, 0xFE, 0x10},
                   {{0xF8}, {0x90, 0x45, 0x64}, {0xFE}, {0x90, 0x46, 0x10}}},
        StreamCase{"sysex_whole", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x45, 0x10},
                   {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}},  // SysEx ends running status
        StreamCase{"system_common_ends_running_status", {0xB0, 0x07, 0x7F, 0xF2, 0x01, 0x02, 0x07, 0x10},
                   {{0xB0, 0x07, 0x7F}, {0xF2, 0x01, 0x02}}},
        StreamCase{"data_without_status_is_dropped", {0x45, 0x64, 0xF6, 0x80, 0x45, 0x40},
                   {{0xF6}, {0x80, 0x45, 0x40}}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(Mpu401, ResetAndUartModeAnswerFEhAndTheStatusSaysWhenItWaits)
{
    Mpu401 mpu;
    EXPECT_EQ(mpu.read(0x331), 0x80);  // nothing to read, ready to take
    mpu.write(0x331, 0xFF, 0);
    // Bit 7 is down while an answer waits; reading the FE from 330h raises it again.
    EXPECT_EQ(mpu.read(0x331), 0x00);
    EXPECT_EQ(mpu.read(0x330), 0xFE);
    EXPECT_EQ(mpu.read(0x331), 0x80);
    mpu.write(0x331, 0x3F, 0);
    EXPECT_EQ(mpu.read(0x330), 0xFE);
    mpu.write(0x331, 0x3F, 0);  // in UART mode only the reset is a command
    // 80h here means that the second 3F queued no answer.
    EXPECT_EQ(mpu.read(0x331), 0x80);
    mpu.write(0x331, 0xFF, 0);
    EXPECT_EQ(mpu.read(0x330), 0xFE);
    EXPECT_TRUE(mpu.used());
    EXPECT_EQ(mpu.load_error(), "");  // the installed SoundFont loads
}

TEST(Mpu401, ASoundFontThatCannotBeReadLeavesItSilentButAnswering)
{
    Mpu401 mpu;
    mpu.set_soundfont("/nonexistent/none.sf2");
    mpu.write(0x331, 0x3F, 0);
    EXPECT_EQ(mpu.read(0x330), 0xFE);
    EXPECT_EQ(mpu.load_error(), "SoundFont illisible : /nonexistent/none.sf2");
    // Two values for each of the 100 frames mixed below, zeroed first so that anything the note
    // added would show. 90 45 64 is a complete note-on, as in the parser's table.
    std::vector<std::int32_t> out(200, 0);
    mpu.write(0x330, 0x90, 0);
    mpu.write(0x330, 0x45, 0);
    mpu.write(0x330, 0x64, 0);
    mpu.mix_into(out.data(), 0, 100);
    EXPECT_EQ(out, std::vector<std::int32_t>(200, 0));
}

}  // namespace
