#include <gtest/gtest.h>

#include <optional>

#include "devices/pic.h"

namespace {

constexpr std::uint16_t COMMAND = 0x20;
constexpr std::uint16_t DATA = 0x21;

struct PriorityCase {
    std::uint8_t mask;
    std::uint8_t raised;
    std::uint8_t in_service;  // acknowledged first, in priority order
    std::optional<std::uint8_t> vector;
};

void PrintTo(const PriorityCase& c, std::ostream* os)
{
    *os << "mask " << int{c.mask} << " raised " << int{c.raised} << " in service " << int{c.in_service};
}

class PicPriority : public testing::TestWithParam<PriorityCase> {};

TEST_P(PicPriority, PendingIsTheHighestUnmaskedRequestNotBlockedInService)
{
    const PriorityCase& c = GetParam();
    Pic pic;
    pic.write(DATA, 0);
    for (int irq = 0; irq < 8; ++irq)
        if (c.in_service & (1 << irq)) {
            pic.raise(irq);
            ASSERT_EQ(pic.acknowledge(), 0x08 + irq);
        }
    ASSERT_EQ(pic.isr(), c.in_service);
    pic.write(DATA, c.mask);
    for (int irq = 0; irq < 8; ++irq)
        if (c.raised & (1 << irq))
            pic.raise(irq);
    EXPECT_EQ(pic.pending_interrupt(), c.vector);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PicPriority,
    testing::Values(PriorityCase{0x00, 0x00, 0x00, std::nullopt},
                    PriorityCase{0x00, 0x03, 0x00, 0x08},          // IRQ0 before IRQ1
                    PriorityCase{0x01, 0x03, 0x00, 0x09},          // IRQ0 masked
                    PriorityCase{0x03, 0x03, 0x00, std::nullopt},  // both masked
                    PriorityCase{0x00, 0x02, 0x01, std::nullopt},  // IRQ0 in service blocks IRQ1
                    PriorityCase{0x00, 0x01, 0x02, 0x08},          // IRQ0 interrupts IRQ1's handler
                    PriorityCase{0x00, 0x02, 0x02, std::nullopt},  // nor itself
                    PriorityCase{0x00, 0x90, 0x20, 0x0C},          // IRQ4 before IRQ5 in service
                    PriorityCase{0x10, 0x90, 0x20, std::nullopt}));

TEST(Pic, AcknowledgeMovesTheRequestIntoServiceAndEoiEndsIt)
{
    Pic pic;
    pic.raise(0);
    pic.raise(1);
    EXPECT_EQ(pic.acknowledge(), 0x08);
    EXPECT_EQ(pic.irr(), 0x02);
    EXPECT_EQ(pic.isr(), 0x01);
    EXPECT_EQ(pic.acknowledge(), std::nullopt);
    pic.write(COMMAND, 0x20);  // non-specific EOI
    EXPECT_EQ(pic.isr(), 0x00);
    EXPECT_EQ(pic.acknowledge(), 0x09);
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), 0x08);  // nested above IRQ1
    EXPECT_EQ(pic.isr(), 0x03);
    pic.write(COMMAND, 0x20);  // ends the highest: IRQ0
    EXPECT_EQ(pic.isr(), 0x02);
    pic.write(COMMAND, 0x61);  // specific EOI for IRQ1
    EXPECT_EQ(pic.isr(), 0x00);
}

TEST(Pic, StartsAsTheBiosLeavesIt)
{
    const Pic pic;
    EXPECT_EQ(pic.read(DATA), 0xB8);
    Pic timer;
    timer.raise(0);
    EXPECT_EQ(timer.pending_interrupt(), 0x08);
    timer.raise(3);  // masked by the BIOS
    EXPECT_EQ(timer.acknowledge(), 0x08);
    timer.write(COMMAND, 0x20);
    EXPECT_EQ(timer.pending_interrupt(), std::nullopt);
}

TEST(Pic, InitialisationWordsSetTheVectorBaseAndClearTheMask)
{
    Pic pic;
    pic.write(COMMAND, 0x11);  // ICW1: cascade, ICW4 follows
    pic.write(DATA, 0x20);     // ICW2: vectors 0x20-0x27
    pic.write(DATA, 0x04);     // ICW3
    pic.write(DATA, 0x01);     // ICW4: 8086 mode
    EXPECT_EQ(pic.read(DATA), 0x00);
    pic.write(DATA, 0xFD);  // now the mask
    EXPECT_EQ(pic.read(DATA), 0xFD);
    pic.raise(1);
    EXPECT_EQ(pic.pending_interrupt(), 0x21);

    Pic single;
    single.write(COMMAND, 0x13);  // single, ICW4: no ICW3
    single.write(DATA, 0x08);
    single.write(DATA, 0x03);  // ICW4 with automatic EOI
    single.write(DATA, 0x00);
    single.raise(0);
    EXPECT_EQ(single.acknowledge(), 0x08);
    EXPECT_EQ(single.isr(), 0x00);
}

TEST(Pic, Ocw3ChoosesWhetherPort20ReadsIrrOrIsr)
{
    Pic pic;
    pic.raise(0);
    pic.raise(1);
    pic.acknowledge();
    EXPECT_EQ(pic.read(COMMAND), 0x02);  // IRR first
    pic.write(COMMAND, 0x0B);
    EXPECT_EQ(pic.read(COMMAND), 0x01);
    pic.write(COMMAND, 0x08);  // without bit 1 the choice stays
    EXPECT_EQ(pic.read(COMMAND), 0x01);
    pic.write(COMMAND, 0x0A);
    EXPECT_EQ(pic.read(COMMAND), 0x02);
}

}  // namespace
