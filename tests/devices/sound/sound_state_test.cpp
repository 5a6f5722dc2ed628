// The sound devices' state as a snapshot keeps it: saved, loaded into another board, the
// same again, and the devices go on from it (an OPL voice sounds, a DMA block ends when
// its remaining bytes have played, the MPU stays in UART mode).
#include <gtest/gtest.h>

#include <vector>

#include "devices/guest_bytes.h"
#include "devices/pc_board.h"
#include "tests/support/sound_recording.h"
#include "tests/support/wav_analysis.h"

namespace {

struct Board {
    GuestClock clock;
    PcBoard board{clock};
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(GUEST_MEMORY_BYTES, 0x80);
    SoundRecording recording;
    Board()
    {
        clock.use_instruction_count(1000);
        board.set_memory(memory.data());
        board.sound().set_sink(&recording);
    }
    void at(std::uint64_t us) { clock.set_instructions(us); }
    void opl(std::uint8_t reg, std::uint8_t value)
    {
        board.io_write(0x388, reg);
        board.io_write(0x389, value);
    }
    std::vector<std::uint8_t> saved()
    {
        std::vector<std::uint8_t> bytes;
        StateWriter w{bytes};
        board.sound().save_state(w, clock.now());
        return bytes;
    }
    void load(const std::vector<std::uint8_t>& bytes)
    {
        StateReader r(bytes.data(), bytes.size());
        board.sound().load_state(r, clock.now());
    }
};

TEST(SoundState, SavedLoadedAndTheDevicesGoOn)
{
    Board a;
    // An OPL voice at 440 Hz, timer 1 running and flagged.
    for (const auto [reg, value] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
             {0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F}, {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x7F},
             {0xC0, 0x31}, {0xA0, 0x44}, {0xB0, 0x32}, {0x02, 0xFF}, {0x04, 0x21}})
        a.opl(reg, value);
    // An auto-init DMA block of 100 bytes at 100 us each, 30 of them played by 2950 us.
    a.board.io_write(0x0A, 0x05);
    a.board.io_write(0x0B, 0x59);
    a.board.io_write(0x03, 199);
    a.board.io_write(0x03, 0);
    a.board.io_write(0x0A, 0x01);
    for (const std::uint8_t b : {0xD1, 0x40, 0x9C, 0x48, 0x63, 0x00, 0x1C})
        a.board.io_write(0x22C, b);
    // The MPU in UART mode, its answer read.
    a.board.io_write(0x331, 0x3F);
    a.board.io_read(0x330);
    a.at(2950);
    a.board.update();
    const std::vector<std::uint8_t> state = a.saved();
    ASSERT_EQ(state.size(), PcSound::STATE_BYTES);

    Board b;
    b.at(50000);  // guest time went on elsewhere: the devices go on from now
    b.board.io_write(0x21, 0x7F);
    b.load(state);
    EXPECT_EQ(b.saved(), state);
    EXPECT_EQ(b.board.io_read(0x388) & 0xE0, 0xC0);  // timer 1's flag
    EXPECT_EQ(b.board.io_read(0x331), 0x80);
    b.board.io_write(0x331, 0x3F);                  // UART mode: no answer
    EXPECT_EQ(b.board.io_read(0x331), 0x80);
    // 70 bytes of the block remain, the next due 50 us on, as it was at the save.
    b.at(57049);
    b.board.update();
    EXPECT_FALSE(b.board.pic().irr() & 0x80);
    b.at(57050);
    b.board.update();
    EXPECT_TRUE(b.board.pic().irr() & 0x80);
    b.at(200000);
    b.board.sound().render_to(b.clock.now());
    const std::vector<std::int16_t> left = b.recording.left();
    const std::size_t from = samples_before(b.clock.now()) - 4800;
    EXPECT_NEAR(pitch_hz(left, SAMPLE_RATE, from, left.size()), 440.0, 1.0);
}

TEST(SoundState, AZeroStateIsAQuietBoard)
{
    Board b;
    b.load(std::vector<std::uint8_t>(PcSound::STATE_BYTES, 0));
    b.at(100000);
    b.board.sound().render_to(b.clock.now());
    EXPECT_EQ(peak(b.recording.left()), 0);
    EXPECT_FALSE(b.board.next_event_tick() && *b.board.next_event_tick() < 65536);
    EXPECT_EQ(b.board.sound().devices_used(), "");
}

}  // namespace
