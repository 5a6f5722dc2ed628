// The Sound Blaster through the board's ports: the DSP's answers, DMA blocks taken from
// memory at the time constant's rate, IRQ 7 at each block's end and its acknowledge.
#include <gtest/gtest.h>

#include <vector>

#include "devices/guest_bytes.h"
#include "devices/pc_board.h"
#include "tests/support/sound_recording.h"
#include "tests/support/wav_analysis.h"

namespace {

constexpr std::uint8_t IRQ7 = 0x80;

// A board at 1000 instructions a guest millisecond (an instruction is 1 us), its memory
// holding a square wave of 25 samples high and 25 low at 0x10000.
struct BlasterBoard {
    GuestClock clock;
    PcBoard board{clock};
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(GUEST_MEMORY_BYTES);
    SoundRecording recording;
    BlasterBoard()
    {
        clock.use_instruction_count(1000);
        board.set_memory(memory.data());
        board.sound().set_sink(&recording);
        for (std::size_t i = 0; i < 0x8000; ++i)
            memory[0x10000 + i] = (i / 25) % 2 == 0 ? 0xC0 : 0x40;
        board.io_write(0x21, 0x7F);  // IRQ 7 only
    }
    void at(std::uint64_t us) { clock.set_instructions(us); }
    void dsp(std::initializer_list<std::uint8_t> bytes)
    {
        for (const std::uint8_t b : bytes)
            board.io_write(0x22C, b);
    }
    std::uint8_t read_data() { return board.io_read(0x22A); }
    // Channel 1 over `length` bytes from 0x10000, single or auto-initialising.
    void dma(std::uint16_t length, bool auto_init)
    {
        board.io_write(0x0A, 0x05);
        board.io_write(0x0C, 0);
        board.io_write(0x0B, auto_init ? 0x59 : 0x49);
        board.io_write(0x02, 0x00);
        board.io_write(0x02, 0x00);
        board.io_write(0x83, 0x01);
        board.io_write(0x03, static_cast<std::uint8_t>(length - 1));
        board.io_write(0x03, static_cast<std::uint8_t>((length - 1) >> 8));
        board.io_write(0x0A, 0x01);
    }
    bool irq7_requested()
    {
        board.update();
        return board.pic().irr() & IRQ7;
    }
    void take_irq7()
    {
        board.acknowledge_interrupt();
        board.io_write(0x20, 0x20);
    }
};

TEST(SoundBlaster, TheDspAnswersItsResetVersionAndIdentification)
{
    BlasterBoard sb;
    EXPECT_EQ(sb.board.io_read(0x22E) & 0x80, 0);  // nothing to read before a reset
    sb.board.io_write(0x226, 1);
    sb.board.io_write(0x226, 0);
    EXPECT_EQ(sb.board.io_read(0x22E) & 0x80, 0x80);
    EXPECT_EQ(sb.read_data(), 0xAA);
    sb.dsp({0xE1});
    EXPECT_EQ(sb.read_data(), 0x02);
    EXPECT_EQ(sb.read_data(), 0x01);
    sb.dsp({0xE0, 0x5A});
    EXPECT_EQ(sb.read_data(), 0xA5);
    sb.dsp({0xD8});
    EXPECT_EQ(sb.read_data(), 0x00);  // the speaker is off after a reset
    sb.dsp({0xD1, 0xD8});
    EXPECT_EQ(sb.read_data(), 0xFF);
    EXPECT_EQ(sb.board.io_read(0x22C) & 0x80, 0);  // always ready for a command
}

TEST(SoundBlaster, ASingleCycleBlockPlaysAtItsRateAndRaisesIrq7WhenItEnds)
{
    BlasterBoard sb;
    sb.dsp({0xD1, 0x40, 0xD3});  // 45 us a sample
    sb.dma(2200, false);
    sb.at(1000);
    sb.dsp({0x14, 0x97, 0x08});  // 2200 bytes: 99,000 us
    const std::uint64_t end = sb.clock.now() + scale_down(99000, PIT_HZ, 1000000);
    EXPECT_EQ(sb.board.next_event_tick(), std::min<std::uint64_t>(end, *sb.board.next_event_tick()));
    sb.at(99999);
    EXPECT_FALSE(sb.irq7_requested());
    sb.at(100000);
    EXPECT_TRUE(sb.irq7_requested());
    sb.take_irq7();
    sb.at(150000);
    sb.board.sound().render_to(sb.clock.now());
    const std::vector<std::int16_t> left = sb.recording.left();
    const std::optional<Sounding> tone = sounding(left);
    ASSERT_TRUE(tone);
    EXPECT_NEAR(tone->milliseconds(SAMPLE_RATE), 99.0, 1.2);
    EXPECT_NEAR(pitch_hz(left, SAMPLE_RATE, tone->first, tone->last), 1e6 / 45 / 50, 0.9);
    EXPECT_FALSE(sb.board.next_event_tick() && *sb.board.next_event_tick() > sb.clock.now() + PIT_HZ);
}

TEST(SoundBlaster, AutoInitRaisesIrq7EachBlockWhileTheGuestAcknowledges)
{
    BlasterBoard sb;
    sb.dsp({0x40, 0x9C});        // 100 us a sample
    sb.dma(200, true);
    sb.dsp({0x48, 0x63, 0x00});  // blocks of 100 bytes: 10 ms
    sb.dsp({0x1C});
    for (std::uint64_t block = 1; block <= 3; ++block) {
        sb.at(block * 10000 - 1);
        EXPECT_FALSE(sb.irq7_requested()) << block;
        sb.at(block * 10000);
        EXPECT_TRUE(sb.irq7_requested()) << block;
        sb.take_irq7();
        sb.board.io_read(0x22E);  // the DSP's acknowledge
    }
    // Unacknowledged, the line stays up: no new edge at the next block's end.
    sb.at(40000);
    EXPECT_TRUE(sb.irq7_requested());
    sb.take_irq7();
    sb.at(50000);
    EXPECT_FALSE(sb.irq7_requested());
    // Paused for 5 ms, the block after the acknowledge ends that much later.
    sb.board.io_read(0x22E);
    sb.dsp({0xD0});
    sb.at(55000);
    sb.dsp({0xD4});
    sb.at(64999);
    EXPECT_FALSE(sb.irq7_requested());
    sb.at(65000);
    EXPECT_TRUE(sb.irq7_requested());
}

TEST(SoundBlaster, DirectDacAndTheMasterVolume)
{
    std::vector<int> loudest;
    for (const std::uint8_t volume : {0x0E, 0x06}) {
        BlasterBoard sb;
        sb.board.io_write(0x224, 0x02);
        sb.board.io_write(0x225, volume);
        EXPECT_EQ(sb.board.io_read(0x225), volume);
        sb.dsp({0xD1});
        for (std::uint64_t us = 0; us < 20000; us += 500)  // a 1 kHz square through 10h
            sb.at(us), sb.dsp({0x10, static_cast<std::uint8_t>((us / 500) % 2 == 0 ? 0xFF : 0x00)});
        sb.at(20000);
        sb.board.sound().render_to(sb.clock.now());
        int most = 0;
        for (const StereoFrame& f : sb.recording.frames())
            most = std::max(most, std::abs(int{f.left}));
        loudest.push_back(most);
    }
    // 4 dB a step: volume 3 of 7 is 16 dB under 7, a 6.3th.
    EXPECT_GT(loudest[0], 16000);
    EXPECT_NEAR(static_cast<double>(loudest[0]) / loudest[1], 6.31, 0.1);
}

}  // namespace
