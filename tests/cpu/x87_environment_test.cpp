// The control instructions: the 14-byte real-mode environment of FNSTENV and FLDENV,
// the 94-byte state of FNSAVE and FRSTOR, the control and status words, and the
// encodings that the unit refuses.
#include <cmath>

#include "tests/cpu/x87_machine.h"

namespace {

using namespace x87asm;

constexpr std::uint16_t ENV_AT = 0x200, STATE_AT = 0x300, WORD_AT = 0x100;

TEST(X87Environment, FnstenvStoresTheRealModeLayout)
{
    X87Machine m;
    m.memory.bytes.resize(0x30000);
    m.memory.put(WORD_AT, little_endian(0x0372, 2));
    m.memory.put(0x2BCD0, real64_bytes(2.0));
    ASSERT_TRUE(m.run(program({fldcw(WORD_AT), FLD1})));
    std::uint16_t ax = 0;
    // FLD m64real from linear 0x2BCD0, the instruction at linear 0x12345.
    ASSERT_EQ(execute_x87(m.fpu, 0xDD, 0x06, m.memory, 0x2BCD0, ax, 0x12345), X87Result::done);
    ASSERT_TRUE(m.run(mem(0xD9, 6, ENV_AT)));
    const Bytes expected = {
        0x72, 0x03,  // control as it was
        0x00, 0x30,  // status: TOP = 6
        0xFF, 0x0F,  // tags: R6 and R7 valid
        0x45, 0x23,  // instruction pointer bits 15-0
        0x06, 0x15,  // bits 19-16, then the opcode 5 06 (DD 06)
        0xD0, 0xBC,  // operand pointer bits 15-0
        0x00, 0x20,  // bits 19-16
    };
    EXPECT_EQ(m.memory.get(ENV_AT, 14), expected);
    EXPECT_EQ(m.fpu.control, 0x037F) << "FNSTENV masks every exception";
}

TEST(X87Environment, ControlInstructionsKeepTheLastInstruction)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLD1, FNCLEX, mem(0xD9, 7, WORD_AT), mem(0xDD, 7, WORD_AT + 2), FNSTSW_AX})));
    EXPECT_EQ(m.fpu.instruction_pointer, CODE_BASE);
    EXPECT_EQ(m.fpu.last_opcode, 0x1E8);
    EXPECT_EQ(m.memory.read16(WORD_AT), 0x037F);
    EXPECT_EQ(m.memory.read16(WORD_AT + 2), 0x3800);
    EXPECT_EQ(m.ax, 0x3800);
}

TEST(X87Environment, FldenvRestoresAndRetagsFromTheRegisters)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLDZ, FLD1, mem(0xD9, 6, ENV_AT), FNINIT})));
    // The stored tags say R6 valid and R7 zero; a word claiming "valid" for R7 is
    // corrected from its contents, and "empty" stays empty.
    m.memory.put(ENV_AT + 4, little_endian(0x0FFF, 2));
    ASSERT_TRUE(m.run(mem(0xD9, 4, ENV_AT)));
    EXPECT_EQ(m.top(), 6u);
    EXPECT_EQ(m.fpu.tags, 0x4FFF);
    EXPECT_EQ(st(m.fpu, 0), 1.0L);
    EXPECT_EQ(st(m.fpu, 1), 0.0L);
}

TEST(X87Environment, FnsaveStoresTheStackInOrderAndInitialises)
{
    X87Machine m;
    m.memory.put(WORD_AT, real64_bytes(-3.0));
    ASSERT_TRUE(m.run(program({FLDPI, fld_m64(WORD_AT), FLD1, mem(0xDD, 6, STATE_AT)})));
    EXPECT_EQ(m.memory.read16(STATE_AT + 2) & fsw::TOP_MASK, 5u << fsw::TOP_SHIFT);
    EXPECT_EQ(m.memory.get(STATE_AT + 14, 10), real80_bytes(1.0L));
    EXPECT_EQ(m.memory.get(STATE_AT + 24, 10), real80_bytes(-3.0L));
    EXPECT_EQ(m.memory.get(STATE_AT + 34, 10), (Bytes{0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40}));
    EXPECT_EQ(m.top(), 0u);
    EXPECT_EQ(m.fpu.tags, 0xFFFF);
    EXPECT_EQ(m.fpu.control, 0x037F);

    ASSERT_TRUE(m.run(mem(0xDD, 4, STATE_AT)));
    EXPECT_EQ(m.top(), 5u);
    EXPECT_EQ(m.fpu.tags, 0x03FF);
    EXPECT_EQ(st(m.fpu, 0), 1.0L);
    EXPECT_EQ(st(m.fpu, 1), -3.0L);
    EXPECT_EQ(m.st_bits(2), (Extended{0xC90FDAA22168C235u, 0x4000}));
}

TEST(X87Environment, FnclexClearsTheFlagsAndKeepsTheConditions)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLDZ, FLD1, st(0xD8, 0xF0, 1), FTST, FNCLEX})));
    EXPECT_EQ(m.fpu.status & 0x00FF, 0);
    EXPECT_EQ(m.fpu.status & fsw::CONDITIONS, 0);
    EXPECT_EQ(m.top(), 6u);
}

// The host's own flags are left as an instruction sets them: after FNCLEX, an exact
// addition must not hand the division's ZE back to the guest.
TEST(X87Environment, FlagsClearedByFnclexStayClearThroughExactArithmetic)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLDZ, FLD1, st(0xD8, 0xF0, 1), FNCLEX, FLD1, FLD1, st(0xD8, 0xC0, 1)})));
    EXPECT_EQ(m.fpu.status & fsw::EXCEPTIONS, 0);
    EXPECT_EQ(m.st_bits(0), bits_of(2.0L));
}

// An unmasked flag sets ES and B; the result is still the masked response.
TEST(X87Environment, UnmaskedFlagsSetTheSummaryBits)
{
    X87Machine m;
    m.memory.put(WORD_AT, little_endian(0x037B, 2));  // ZE unmasked
    ASSERT_TRUE(m.run(program({fldcw(WORD_AT), FLDZ, FLD1, st(0xD8, 0xF0, 1)})));
    EXPECT_EQ(m.fpu.status & (fsw::ZE | fsw::ES | fsw::B), fsw::ZE | fsw::ES | fsw::B);
    EXPECT_EQ(m.st_bits(0), bits_of(HUGE_VALL));
}

TEST(X87Environment, InvalidEncodingsChangeNothing)
{
    const Bytes invalid[] = {
        {0xDA, 0xC0},  // FCMOVB (Pentium Pro)
        {0xDB, 0xF0},  // FCOMI (Pentium Pro)
        {0xDF, 0xE8},  // FUCOMIP (Pentium Pro)
        {0xDF, 0xC0},  // FFREEP (undocumented)
        {0xD9, 0xD8},  // FSTP1 (undocumented)
        {0xD9, 0xE2},
        {0xDB, 0xE5},
        mem(0xD9, 1, WORD_AT),
        mem(0xDB, 1, WORD_AT),  // FISTTP (SSE3)
        mem(0xDD, 5, WORD_AT),
        mem(0xDB, 6, WORD_AT),
    };
    for (const Bytes& code : invalid) {
        X87Machine m;
        ASSERT_TRUE(m.run(FLD1));
        const FpuState before = m.fpu;
        EXPECT_FALSE(m.run(code)) << std::hex << int{code[0]} << ' ' << int{code[1]};
        EXPECT_EQ(m.fpu.status, before.status);
        EXPECT_EQ(m.fpu.tags, before.tags);
        EXPECT_EQ(m.fpu.instruction_pointer, before.instruction_pointer);
    }
}

TEST(X87Environment, WaitChangesNothing)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLDZ, FLD1, st(0xD8, 0xF0, 1), {0x9B}})));
    EXPECT_EQ(m.top(), 6u);
    EXPECT_NE(m.fpu.status & fsw::ZE, 0);
}

}  // namespace
