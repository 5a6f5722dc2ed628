// The control instructions: the 14-byte real-mode environment of FNSTENV and FLDENV,
// the 94-byte state of FNSAVE and FRSTOR, the control and status words, and the
// encodings that the unit refuses.
#include <cmath>

#include "tests/cpu/x87_machine.h"

namespace {

using namespace x87asm;

constexpr std::uint16_t ENV_AT = 0x200, STATE_AT = 0x300, WORD_AT = 0x100;
const Bytes PI_BYTES = {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40};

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
    EXPECT_EQ(m.memory.get(STATE_AT + 34, 10), PI_BYTES);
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

// With the 66 prefix the environment takes 28 bytes, each field in a doubleword whose
// reserved upper half is stored as FFFF, and the state 108.
TEST(X87Environment, Fnstenv32StoresThe28ByteLayout)
{
    X87Machine m;
    m.memory.bytes.resize(0x30000);
    m.memory.put(0x2BCD0, real64_bytes(2.0));
    ASSERT_TRUE(m.run(FLD1));
    std::uint16_t ax = 0;
    ASSERT_EQ(execute_x87(m.fpu, 0xDD, 0x06, m.memory, 0x2BCD0, ax, 0x12345), X87Result::done);
    ASSERT_TRUE(m.run(o32(mem(0xD9, 6, ENV_AT))));
    const Bytes expected = {
        0x7F, 0x03, 0xFF, 0xFF,  // control
        0x00, 0x30, 0xFF, 0xFF,  // status: TOP = 6
        0xFF, 0x0F, 0xFF, 0xFF,  // tags: R6 and R7 valid
        0x45, 0x23, 0xFF, 0xFF,  // instruction pointer bits 15-0
        0x06, 0x15, 0x00, 0x00,  // bits 31-16 from bit 12, then the opcode 5 06
        0xD0, 0xBC, 0xFF, 0xFF,  // operand pointer bits 15-0
        0x00, 0x20, 0x00, 0x00,  // bits 31-16 from bit 12
    };
    EXPECT_EQ(m.memory.get(ENV_AT, 28), expected);
    EXPECT_EQ(m.memory.get(ENV_AT + 28, 2), (Bytes{0, 0})) << "nothing past the 28 bytes";
}

TEST(X87Environment, Fnsave32PutsTheRegistersAfter28Bytes)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FNINIT, FLD1, FLDPI, o32(mem(0xDD, 6, 0x200))})));
    EXPECT_EQ(m.memory.get(0x200 + 28, 10), PI_BYTES);
    EXPECT_EQ(m.memory.get(0x200 + 38, 10), real80_bytes(1.0L));
    EXPECT_EQ(m.memory.read16(0x204) & fsw::TOP_MASK, 6u << fsw::TOP_SHIFT);
    EXPECT_EQ(m.top(), 0u) << "FNSAVE initialises";

    ASSERT_TRUE(m.run(o32(mem(0xDD, 4, 0x200))));
    EXPECT_EQ(m.top(), 6u);
    EXPECT_EQ(m.fpu.tags, 0x0FFF);
    EXPECT_EQ(m.st_bits(0), (Extended{0xC90FDAA22168C235u, 0x4000}));
    EXPECT_EQ(st(m.fpu, 1), 1.0L);
}

TEST(X87Environment, Fldenv32ReadsThe28ByteLayout)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLDZ, FLD1})));
    const FpuState before = m.fpu;
    ASSERT_TRUE(m.run(program({o32(mem(0xD9, 6, ENV_AT)), FNINIT, o32(mem(0xD9, 4, ENV_AT))})));
    EXPECT_EQ(m.fpu.control, before.control | fcw::EXCEPTION_MASKS);
    EXPECT_EQ(m.fpu.status, before.status);
    EXPECT_EQ(m.fpu.tags, before.tags);
    EXPECT_EQ(m.fpu.instruction_pointer, before.instruction_pointer);
    EXPECT_EQ(m.fpu.last_opcode, before.last_opcode);
    // Bits 31-16 of the pointers come from bits 27-12 of their second doubleword.
    m.memory.put(ENV_AT + 16, little_endian(0x0ABCD123, 4));
    ASSERT_TRUE(m.run(o32(mem(0xD9, 4, ENV_AT))));
    EXPECT_EQ(m.fpu.instruction_pointer >> 16, 0xABCDu);
    EXPECT_EQ(m.fpu.last_opcode, 0x123);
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

// The register aliases run as the forms they repeat; FFREEP frees ST(i), then pops.
TEST(X87Environment, AliasesRunAsTheirForms)
{
    struct Alias {
        Bytes alias, original;
    };
    const Alias aliases[] = {
        {{0xD9, 0xDA}, {0xDD, 0xDA}},  // FSTP1 ST2
        {{0xDC, 0xD1}, {0xD8, 0xD1}},  // FCOM2 ST1
        {{0xDC, 0xDA}, {0xD8, 0xDA}},  // FCOMP3 ST2
        {{0xDD, 0xCA}, {0xD9, 0xCA}},  // FXCH4 ST2
        {{0xDE, 0xD1}, {0xD8, 0xD9}},  // FCOMP5 ST1
        {{0xDF, 0xCA}, {0xD9, 0xCA}},  // FXCH7 ST2
        {{0xDF, 0xD2}, {0xDD, 0xDA}},  // FSTP8 ST2
        {{0xDF, 0xDA}, {0xDD, 0xDA}},  // FSTP9 ST2
    };
    const Bytes setup = program({FLDPI, FLDZ, FLD1});
    for (const Alias& a : aliases) {
        X87Machine by_alias, by_original;
        ASSERT_TRUE(by_alias.run(setup) && by_original.run(setup));
        ASSERT_TRUE(by_alias.run(a.alias)) << std::hex << int{a.alias[0]} << ' ' << int{a.alias[1]};
        ASSERT_TRUE(by_original.run(a.original));
        EXPECT_EQ(by_alias.fpu.status & ~fsw::EXCEPTIONS, by_original.fpu.status & ~fsw::EXCEPTIONS)
            << std::hex << int{a.alias[0]} << ' ' << int{a.alias[1]};
        EXPECT_EQ(by_alias.fpu.tags, by_original.fpu.tags);
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(by_alias.st_bits(i), by_original.st_bits(i));
    }
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLDPI, FLDZ, FLD1, {0xDF, 0xC2}})));  // FFREEP ST2
    EXPECT_EQ(m.top(), 6u);
    EXPECT_EQ(m.fpu.tags, 0xDFFF) << "pi freed, 1 popped: only the zero left, at R6";
}

TEST(X87Environment, WaitChangesNothing)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLDZ, FLD1, st(0xD8, 0xF0, 1), {0x9B}})));
    EXPECT_EQ(m.top(), 6u);
    EXPECT_NE(m.fpu.status & fsw::ZE, 0);
}

}  // namespace
