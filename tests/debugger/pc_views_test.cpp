// The x87 block's decoding of the status and control words, and the hex dump's lines.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/engine/memory.h"
#include "cpu/engine/pc_state.h"
#include "debugger/pc_views.h"

namespace {

TEST(PcViews, TheX87BlockDecodesTheStatusAndControlWords)
{
    const FpuState kept = x87_unit;
    x87_unit = fpu_power_on();
    EXPECT_EQ(x87_block(), "") << "as FNINIT leaves it";
    // TOP 6; C3, C1 and C0; invalid operation, zero divide and precision; the stack
    // fault and the summary. Rounding toward zero, 53 bits, only PM and UM masked.
    x87_unit.status = 0x4000 | (6 << 11) | 0x0200 | 0x0100 | 0x0001 | 0x0004 | 0x0020 | 0x0040 | 0x0080;
    x87_unit.control = 0x0C00 | 0x0200 | 0x0030;
    x87_unit.tags = 0xFFFF & ~(3u << (2 * 6)) & ~(3u << (2 * 7));  // R6 valid, R7 zero
    x87_unit.tags |= 1u << (2 * 7);
    x87_unit.registers[6] = 2.5L;
    x87_unit.registers[7] = 0.0L;
    EXPECT_EQ(x87_block(),
              "x87 SW=73E5 TOP=6 C3=1 C2=0 C1=1 C0=1 exceptions=IE ZE PE SF ES\n"
              "x87 CW=0E30 arrondi vers zero, precision 53 bits, masques=UM PM\n"
              "ST0=2.5 (valide) ST1=0 (zero) ST2=vide ST3=vide ST4=vide ST5=vide ST6=vide ST7=vide\n");
    x87_unit = kept;
}

TEST(PcViews, TheDumpShowsSixteenBytesALineWithTheirCharacters)
{
    const std::uint32_t base = linear_address(0x2000, 0xFFF8);
    std::memcpy(&guest_memory[base], "Zembo\x01\x7F~", 8);
    std::memcpy(&guest_memory[linear_address(0x2000, 0)], " !AZ", 4);
    EXPECT_EQ(memory_dump(0x2000, 0xFFF8, 2),
              "2000:FFF8  5A 65 6D 62 6F 01 7F 7E 20 21 41 5A 00 00 00 00  Zembo..~ !AZ....\n"
              "2000:0008  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................\n");
    std::memset(&guest_memory[linear_address(0x2000, 0)], 0, 0x10000);
}

}  // namespace
