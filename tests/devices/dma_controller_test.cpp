// The 8237's channel as a device pulls from it: the address and count through the
// flip-flop, the page register, the terminal count's reload or mask.
#include <gtest/gtest.h>

#include <vector>

#include "devices/dma_controller.h"
#include "devices/guest_bytes.h"

namespace {

void program(DmaController& dma, std::uint8_t mode, std::uint32_t address, std::uint16_t count)
{
    dma.write(0x0C, 0);
    dma.write(0x0B, mode);
    dma.write(0x02, static_cast<std::uint8_t>(address));
    dma.write(0x02, static_cast<std::uint8_t>(address >> 8));
    dma.write(0x83, static_cast<std::uint8_t>(address >> 16));
    dma.write(0x03, static_cast<std::uint8_t>(count));
    dma.write(0x03, static_cast<std::uint8_t>(count >> 8));
    dma.write(0x0A, 0x01);
}

TEST(DmaController, SingleCycleReadsCountPlusOneBytesThenMasksItself)
{
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    memory[0x2FFFF] = 7, memory[0x30000] = 8;
    DmaController dma;
    EXPECT_FALSE(dma.next_byte(1, memory.data()));  // masked from power-on
    program(dma, 0x49, 0x2FFFF, 1);
    EXPECT_EQ(dma.next_byte(1, memory.data()), 7);
    // The page does not carry: the second byte is at 2:0000.
    EXPECT_EQ(dma.next_byte(1, memory.data()), 0);
    EXPECT_TRUE(dma.masked(1));
    EXPECT_EQ(dma.read(0x08) & 0x02, 0x02);  // terminal count, cleared by the read
    EXPECT_EQ(dma.read(0x08), 0);
    EXPECT_FALSE(dma.next_byte(1, memory.data()));
}

TEST(DmaController, AutoInitStartsAgainAndTheCurrentValuesReadBack)
{
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    for (std::uint32_t i = 0; i < 3; ++i)
        memory[0x12340 + i] = static_cast<std::uint8_t>(0x10 + i);
    DmaController dma;
    program(dma, 0x59, 0x12340, 2);
    std::vector<int> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(*dma.next_byte(1, memory.data()));
    EXPECT_EQ(got, (std::vector<int>{0x10, 0x11, 0x12, 0x10, 0x11}));
    dma.write(0x0C, 0);
    EXPECT_EQ(dma.read(0x02) | dma.read(0x02) << 8, 0x2342);
    EXPECT_EQ(dma.read(0x03) | dma.read(0x03) << 8, 0);
    EXPECT_EQ(dma.read(0x83), 0x01);
    EXPECT_FALSE(dma.masked(1));
    dma.write(0x0D, 0);  // master clear
    EXPECT_TRUE(dma.masked(1));
}

TEST(DmaController, OnlyMemoryToDeviceTransfersGiveBytes)
{
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    DmaController dma;
    program(dma, 0x45, 0x1000, 10);  // write to memory: not a playback
    EXPECT_FALSE(dma.next_byte(1, memory.data()));
}

}  // namespace
