/*
 * Checks the DOS memory functions 48h (allocate), 49h (free) and 4Ah (resize) over a chain of
 * memory control blocks, and the program segment prefix built for a program. The memory tests let
 * dos_memory_initialise lay the chain in a vector that stands for the whole guest memory, then
 * pass that memory and the returned arena to the later calls, so a call sees what those before it
 * changed. Sizes and block addresses count paragraphs of 16 bytes, and a block begins one
 * paragraph after its MCB.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dos/dos_memory.h"
#include "devices/guest_bytes.h"
#include "dos/program_segment_prefix.h"
#include "bios/rom_area.h"

namespace {

constexpr std::uint16_t PSP = 0x1000;
// The program's block: from its PSP up to 0x9FFF, less its MCB at 0x0FFF.
constexpr std::uint16_t WHOLE = DOS_MEMORY_END - PSP;

struct Step {
    std::uint8_t function;
    std::uint16_t es, bx;
    bool cf;
    // When memory is short (error 8), BX comes back as the largest size that would do; otherwise
    // it must come back as it went in.
    std::uint16_t ax, bx_after;  // ax is checked on failures and on allocations
};

struct MemoryCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class DosMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(DosMemory, FunctionsOverTheMcbChain)
{
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    const DosArena arena = dos_memory_initialise(memory.data(), PSP);
    int index = 0;
    for (const Step& step : GetParam().steps) {
        ServiceRegisters regs;
        regs.ax = static_cast<std::uint16_t>(step.function << 8);
        regs.es = step.es;
        regs.bx = step.bx;
        ASSERT_EQ(dos_memory_call(memory.data(), arena, regs), ServiceOutcome::done);
        EXPECT_EQ(regs.cf, step.cf) << "step " << index;
        // After a successful free or resize AX is not compared, so the 0 in those steps is a
        // filler; BX is compared after each step.
        if (step.cf || step.function == 0x48) {
            EXPECT_EQ(regs.ax, step.ax) << "step " << index;
        }
        EXPECT_EQ(regs.bx, step.bx_after) << "step " << index;
        ++index;
    }
}

// The addresses follow from one paragraph of MCB before each block. In "shrink then allocate" the
// program keeps 0x1000 to 0x1FFF, so the next MCB is at 0x2000 and the new block at 0x2001, which
// is PSP + 0x1001. In "first fit" the hole of 8 paragraphs gives 4, loses one to a new MCB and
// keeps 3, so the second request for 4 goes past the last block, to PSP + 0x23.
INSTANTIATE_TEST_SUITE_P(
    Table, DosMemory,
    testing::Values(
        // A .COM program owns everything: nothing is free until it shrinks.
        MemoryCase{"nothing free at start", {{0x48, 0, 1, true, 8, 0}}},
        MemoryCase{"resize larger than memory", {{0x4A, PSP, 0xFFFF, true, 8, WHOLE}}},
        MemoryCase{"shrink then allocate",
                   {{0x4A, PSP, 0x1000, false, 0, 0x1000},
                    {0x48, 0, 0x100, false, PSP + 0x1001, 0x100},
                    // the rest: the whole block less the program, the new block and two MCBs
                    {0x48, 0, 0xFFFF, true, 8, WHOLE - 0x1000 - 0x100 - 2},
                    {0x48, 0, WHOLE - 0x1102, false, PSP + 0x1102, WHOLE - 0x1102},
                    {0x48, 0, 1, true, 8, 0}}},
        MemoryCase{"free merges with the free block after it",
                   {{0x4A, PSP, 0x10, false, 0, 0x10},
                    {0x48, 0, 0x20, false, PSP + 0x11, 0x20},
                    {0x49, PSP + 0x11, 0, false, 0, 0},
                    {0x48, 0, 0xFFFF, true, 8, WHOLE - 0x11}}},
        MemoryCase{"grow into a freed neighbour, refuse beyond it",
                   {{0x4A, PSP, 0x10, false, 0, 0x10},
                    {0x48, 0, 0x20, false, PSP + 0x11, 0x20},
                    {0x48, 0, 0x30, false, PSP + 0x32, 0x30},
                    {0x4A, PSP, 0x20, true, 8, 0x10},  // the neighbour is taken
                    {0x49, PSP + 0x11, 0, false, 0, 0},
                    {0x4A, PSP, 0x32, true, 8, 0x31},  // itself, the MCB and 0x20
                    {0x4A, PSP, 0x31, false, 0, 0x31},
                    {0x48, 0, 1, false, PSP + 0x63, 1}}},
        MemoryCase{"first fit",
                   {{0x4A, PSP, 0x10, false, 0, 0x10},
                    {0x48, 0, 0x08, false, PSP + 0x11, 0x08},
                    {0x48, 0, 0x08, false, PSP + 0x1A, 0x08},
                    {0x49, PSP + 0x11, 0, false, 0, 0},
                    {0x48, 0, 0x04, false, PSP + 0x11, 0x04},     // the hole
                    {0x48, 0, 0x04, false, PSP + 0x23, 0x04}}},  // too small now: after
        MemoryCase{"invalid blocks",
                   {{0x49, 0x1234, 0, true, 9, 0}, {0x4A, PSP + 1, 5, true, 9, 5},
                    {0x49, PSP, 0, false, 0, 0}}}));

ServiceRegisters call(std::vector<std::uint8_t>& memory, const DosArena& arena, std::uint16_t ax,
                      std::uint16_t es, std::uint16_t bx)
{
    ServiceRegisters regs;
    regs.ax = ax;
    regs.es = es;
    regs.bx = bx;
    EXPECT_EQ(dos_memory_call(memory.data(), arena, regs), ServiceOutcome::done);
    return regs;
}

TEST(DosMemory, BrokenChainIsReported)
{
    // The program's MCB without its signature, and a free block that runs past the top.
    const std::uint32_t rest = linear_address(PSP + 0x10, 0);
    // rest + 4 is the high byte of the free block's size word, so 0xFF there makes it at least
    // 0xFF00 paragraphs long.
    for (const auto& [address, value] : {std::pair{linear_address(PSP - 1, 0), 'X'}, std::pair{rest + 4, '\xFF'}}) {
        std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
        const DosArena arena = dos_memory_initialise(memory.data(), PSP);
        // The shrink comes first, so that a second MCB exists to be damaged.
        call(memory, arena, 0x4A00, PSP, 0x10);
        memory[address] = static_cast<std::uint8_t>(value);
        // Error 7, a destroyed chain, has to win over other answers, whichever of the two MCBs is
        // the damaged one.
        for (const std::uint16_t ax : {0x4800, 0x4900, 0x4A00}) {
            const ServiceRegisters regs = call(memory, arena, ax, PSP + 0x11, 1);
            EXPECT_TRUE(regs.cf) << std::hex << ax << " after a change at " << address;
            EXPECT_EQ(regs.ax, 7) << std::hex << ax << " after a change at " << address;
        }
    }
}

TEST(DosMemory, TheChainInMemoryIsDosLayout)
{
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    const DosArena arena = dos_memory_initialise(memory.data(), PSP);
    ServiceRegisters regs;
    regs.ax = 0x4A00;
    regs.es = PSP;
    regs.bx = 0x100;
    dos_memory_call(memory.data(), arena, regs);
    const std::uint32_t program = linear_address(PSP - 1, 0);
    EXPECT_EQ(memory[program], 'M');
    EXPECT_EQ(load_word(memory.data(), program + 1), PSP);
    EXPECT_EQ(load_word(memory.data(), program + 3), 0x100);
    const std::uint32_t rest = linear_address(PSP + 0x100, 0);
    // 'M' marks a block with another after it and 'Z' the last; owner 0 means free. The size is
    // the whole less 0x100 for the program and 1 for this MCB.
    EXPECT_EQ(memory[rest], 'Z');
    EXPECT_EQ(load_word(memory.data(), rest + 1), 0);
    EXPECT_EQ(load_word(memory.data(), rest + 3), WHOLE - 0x101);
    regs.ax = 0x4B00;
    EXPECT_EQ(dos_memory_call(memory.data(), arena, regs), ServiceOutcome::unsupported);
}

TEST(ProgramSegmentPrefix, HoldsWhatDosPutsThere)
{
    // Memory starts as 0xAA, so a 0 found later was written and not just left over. The ROM area
    // goes in first, because the prefix is compared with the INT 22h vector that must be in place
    // by then.
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES, 0xAA);
    install_rom_area(memory.data());
    build_program_segment_prefix(memory.data(), PSP);
    const std::uint8_t* psp = memory.data() + linear_address(PSP, 0);
    const std::vector<std::uint8_t> start(psp, psp + 4);
    // INT 20h, then the segment where memory ends, 0x9FFF with its low byte first.
    EXPECT_EQ(start, (std::vector<std::uint8_t>{0xCD, 0x20, 0xFF, 0x9F}));
    EXPECT_EQ(psp[0x80], 0x00);
    EXPECT_EQ(psp[0x81], 0x0D);
    EXPECT_EQ(std::vector<std::uint8_t>(psp + 0x50, psp + 0x53), (std::vector<std::uint8_t>{0xCD, 0x21, 0xCB}));
    EXPECT_EQ(load_word(psp, 0x0A), load_word(memory.data(), 0x22 * 4));  // INT 22h's vector
    EXPECT_EQ(load_word(psp, 0x0C), 0xF000);
    EXPECT_EQ(load_word(psp, 0x16), PSP);
    EXPECT_EQ(load_word(psp, 0x2C), 0);
    // The table of open handles starts at 0x18, one byte each; 0x1D is the entry for handle 5, and
    // 0xFF marks it closed.
    EXPECT_EQ(psp[0x18], 0x01);
    EXPECT_EQ(psp[0x1D], 0xFF);
    EXPECT_EQ(psp[0x5C], 0);
    EXPECT_EQ(std::string(psp + 0x5D, psp + 0x68), std::string(11, ' '));
    EXPECT_EQ(psp[0xFF], 0);  // the rest is cleared
}

}  // namespace
