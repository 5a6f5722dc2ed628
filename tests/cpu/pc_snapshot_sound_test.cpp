// The snapshot's -x block carries the sound devices in a section of their own: loading it
// gives back the OPL3's registers and the Sound Blaster's mixer as saved, and a block cut
// short changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/engine/pc_snapshot.h"
#include "cpu/x86/pc_interface.h"

namespace {

struct BoardInPlace {
    GuestClock clock;
    PcBoard board{clock};
    // Instruction time, so that the block's saved tick stays put between two blocks.
    BoardInPlace()
    {
        clock.use_instruction_count(1000);
        pc_board = &board;
    }
    ~BoardInPlace() { pc_board = nullptr; }
    void opl(std::uint8_t reg, std::uint8_t value)
    {
        board.io_write(0x388, reg);
        board.io_write(0x389, value);
    }
};

TEST(PcSnapshotSound, TheBlockCarriesTheSoundDevices)
{
    BoardInPlace pc;
    // (Not the MPU: loading FluidSynth's GLib beside Unicorn's copy of it fails here.)
    pc.board.io_write(0x224, 0x02);  // the mixer's master volume
    pc.board.io_write(0x225, 0x06);
    pc.opl(0x02, 0x9A);
    const std::vector<std::uint8_t> block = pc_snapshot_block();

    pc.opl(0x02, 0x00);
    pc.board.io_write(0x225, 0x0E);
    ASSERT_NE(pc_snapshot_block(), block) << "the sound's state is in the block";
    ASSERT_TRUE(load_pc_snapshot_block(block.data(), block.size()));
    EXPECT_EQ(pc_snapshot_block(), block);

    // A block cut short changes nothing.
    pc.opl(0x02, 0x11);
    const std::vector<std::uint8_t> before = pc_snapshot_block();
    EXPECT_FALSE(load_pc_snapshot_block(block.data(), block.size() - 1));
    EXPECT_EQ(pc_snapshot_block(), before);
}

}  // namespace
