// Version 2 of the snapshot's -x block carries the sound devices after the CPU's part;
// a version 1 block, without them, still loads and leaves them as they are.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/engine/pc_snapshot.h"
#include "cpu/x86/pc_interface.h"

namespace {

constexpr std::size_t CPU_PART = 8 + 129;  // the header and the CPU's part

struct BoardInPlace {
    GuestClock clock;
    PcBoard board{clock};
    BoardInPlace() { pc_board = &board; }
    ~BoardInPlace() { pc_board = nullptr; }
    void opl(std::uint8_t reg, std::uint8_t value)
    {
        board.io_write(0x388, reg);
        board.io_write(0x389, value);
    }
};

TEST(PcSnapshotSound, TheBlockCarriesTheSoundDevicesAndOlderOnesStillLoad)
{
    BoardInPlace pc;
    // (Not the MPU: loading FluidSynth's GLib beside Unicorn's copy of it fails here.)
    pc.board.io_write(0x224, 0x02);  // the mixer's master volume
    pc.board.io_write(0x225, 0x06);
    pc.opl(0x02, 0x9A);
    std::vector<std::uint8_t> block = pc_snapshot_block();
    ASSERT_EQ(block.size(), CPU_PART + PcSound::STATE_BYTES);
    EXPECT_EQ(block[4] | block[5] << 8, 2);

    pc.opl(0x02, 0x00);
    ASSERT_TRUE(load_pc_snapshot_block(block.data(), block.size()));
    EXPECT_EQ(pc_snapshot_block(), block);

    // Version 1: the CPU's part alone; the sound stays as the guest left it.
    std::vector<std::uint8_t> old(block.begin(), block.begin() + CPU_PART);
    old[4] = 1, old[5] = 0, old[6] = 129, old[7] = 0;
    pc.opl(0x02, 0x11);
    const std::vector<std::uint8_t> before = pc_snapshot_block();
    EXPECT_TRUE(load_pc_snapshot_block(old.data(), old.size()));
    EXPECT_EQ(pc_snapshot_block(), before);

    // A block cut short, or a version 2 block of the old length, changes nothing.
    EXPECT_FALSE(load_pc_snapshot_block(block.data(), block.size() - 1));
    std::vector<std::uint8_t> mixed = old;
    mixed[4] = 2;
    EXPECT_FALSE(load_pc_snapshot_block(mixed.data(), mixed.size()));
}

}  // namespace
