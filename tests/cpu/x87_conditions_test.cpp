// The condition codes: FCOM and its relatives seen through FNSTSW AX, FTST, FXAM's
// classes, and the instructions that report through C0-C3 (FPTAN, FPREM, FSIN).
#include <cmath>
#include <limits>

#include "tests/cpu/x87_machine.h"

namespace {

using namespace x87asm;

// The operand addresses are 16 bytes apart, enough for a ten-byte m80real at A_AT without touching
// B_AT.
constexpr std::uint16_t A_AT = 0x100, B_AT = 0x110;
// GREATER is the absence of all three bits. UNORDERED has all three set, so the tests below also
// use it as the mask that isolates a comparison result and ignores C1.
constexpr std::uint16_t GREATER = 0, LESS = fsw::C0, EQUAL = fsw::C3,
                        UNORDERED = fsw::C0 | fsw::C2 | fsw::C3;
const long double QNAN = std::numeric_limits<long double>::quiet_NaN();

struct CompareRow {
    std::string name;
    // The operand is stored both as m64real and as m80real, so a single setup serves the memory
    // and the register forms.
    long double st0, operand;
    Bytes compare;  // with the operand at B_AT as m64real, or as ST(1)
    std::uint16_t conditions;
    // Whether IE must be set; a comparison can be unordered without being invalid.
    bool invalid;
};

std::vector<CompareRow> compare_rows()
{
    // The two differ on a quiet NaN: both report unordered, but only FCOM raises IE.
    const Bytes fcom_st1 = st(0xD8, 0xD0, 1), fucom_st1 = st(0xDD, 0xE0, 1);
    // FICOM reads the integer 7 that the test stores 16 bytes after B_AT, so the operand value in
    // its row plays no part in the comparison.
    const Bytes fcom_m64 = mem(0xDC, 2, B_AT), ficom_m16 = mem(0xDE, 2, B_AT + 0x10);
    // The product 1e300 x 1e300 is 1e600, beyond the range of a double but finite in an 80-bit
    // long double.
    return {
        {"FCOM ST(1) greater", 2, 1, fcom_st1, GREATER, false},
        {"FCOM ST(1) less", 1, 2, fcom_st1, LESS, false},
        {"FCOM ST(1) equal", 1, 1, fcom_st1, EQUAL, false},
        {"FCOM plus and minus zero are equal", 0.0L, -0.0L, fcom_st1, EQUAL, false},
        {"FCOM with a QNaN is unordered and invalid", 1, QNAN, fcom_st1, UNORDERED, true},
        {"FUCOM with a QNaN is unordered and valid", QNAN, 1, fucom_st1, UNORDERED, false},
        {"FCOM m64real less", -HUGE_VALL, 5, fcom_m64, LESS, false},
        {"FCOM m64real greater", 1e300L * 1e300L, 5, fcom_m64, GREATER, false},
        {"FICOM m16int against 7", 7, 0, ficom_m16, EQUAL, false},
    };
}

class CompareTable : public testing::TestWithParam<CompareRow> {};

TEST_P(CompareTable, FnstswAxShowsC3C2C0)
{
    const CompareRow& row = GetParam();
    X87Machine m;
    m.memory.put(A_AT, real80_bytes(row.st0));
    m.memory.put(B_AT, real64_bytes(static_cast<double>(row.operand)));
    m.memory.put(B_AT + 0x10, {7, 0});
    m.memory.put(B_AT + 0x20, real80_bytes(row.operand));
    // The operand is loaded first and st0 second, which leaves st0 on top and the operand in
    // ST(1).
    ASSERT_TRUE(m.run(program({fld_m80(B_AT + 0x20), fld_m80(A_AT), row.compare, FNSTSW_AX})));
    // C1 is in the mask but in no expected value, so a comparison that sets it fails.
    EXPECT_EQ(m.ax & (fsw::C0 | fsw::C1 | fsw::C2 | fsw::C3), row.conditions) << std::hex << m.ax;
    EXPECT_EQ((m.ax & fsw::IE) != 0, row.invalid);
    // Two loads take TOP from 0 to 7 and then 6; these forms must not pop.
    EXPECT_EQ((m.ax & fsw::TOP_MASK) >> fsw::TOP_SHIFT, 6u);
}

// GoogleTest accepts only letters, digits and underscores in a parameterized test name, so the
// row's text goes through test_name.
INSTANTIATE_TEST_SUITE_P(X87, CompareTable, testing::ValuesIn(compare_rows()),
                         [](const auto& info) { return test_name(info.param.name); });

TEST(X87Conditions, ThePoppingComparesPop)
{
    X87Machine m;
    // ST(0) is 0 and ST(1) is 1, hence less. One pop moves TOP from 6 to 7 and leaves the 1 on the
    // stack.
    ASSERT_TRUE(m.run(program({FLD1, FLDZ, st(0xD8, 0xD8, 1), FNSTSW_AX})));
    EXPECT_EQ(m.ax & UNORDERED, LESS);
    EXPECT_EQ(m.top(), 7u);
    // Continues on the same machine: the new 0 is compared with the 1 left above, and both are
    // popped, so TOP wraps from 6 to 0 and every tag reads empty.
    ASSERT_TRUE(m.run(program({FLDZ, FUCOMPP, FNSTSW_AX})));
    EXPECT_EQ(m.ax & UNORDERED, LESS);
    EXPECT_EQ(m.top(), 0u);
    EXPECT_EQ(m.fpu.tags, 0xFFFF);
}

TEST(X87Conditions, FtstComparesWithZero)
{
    // 1e-4940 is a denormal even in extended precision. Rounded to a double it would become zero
    // and compare equal.
    const std::pair<long double, std::uint16_t> rows[] = {
        {-1.0L, LESS}, {0.5L, GREATER}, {-0.0L, EQUAL}, {QNAN, UNORDERED}, {1e-4940L, GREATER}};
    for (const auto& [value, conditions] : rows) {
        X87Machine m;
        m.memory.put(A_AT, real80_bytes(value));
        ASSERT_TRUE(m.run(program({fld_m80(A_AT), FTST})));
        EXPECT_EQ(m.fpu.status & UNORDERED, conditions) << static_cast<double>(value);
    }
    // With nothing loaded, FTST underflows the stack. SF beside IE tells this from an ordinary
    // invalid operand.
    X87Machine empty;
    ASSERT_TRUE(empty.run(FTST));
    EXPECT_EQ(empty.fpu.status & UNORDERED, UNORDERED);
    EXPECT_EQ(empty.fpu.status & (fsw::IE | fsw::SF), fsw::IE | fsw::SF);
}

TEST(X87Conditions, FxamNamesTheClass)
{
    struct Row {
        std::string name;
        // Raw bytes, because the denormal and the unnormal are given as bit patterns.
        Bytes value;  // m80real
        std::uint16_t conditions;
    };
    // C1 carries the sign, and C3, C2 and C0 the class. The unnormal has exponent 3FFF with
    // significand bit 63 clear, a form that the x87 does not support.
    const Row rows[] = {
        {"positive normal", real80_bytes(1.5L), fsw::C2},
        {"negative normal", real80_bytes(-1.5L), fsw::C2 | fsw::C1},
        {"positive zero", real80_bytes(0.0L), fsw::C3},
        {"negative zero", real80_bytes(-0.0L), fsw::C3 | fsw::C1},
        {"denormal", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, fsw::C3 | fsw::C2},
        {"negative infinity", real80_bytes(-HUGE_VALL), fsw::C2 | fsw::C0 | fsw::C1},
        {"NaN", real80_bytes(QNAN), fsw::C0},
        {"unnormal is unsupported", {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}, 0},
    };
    for (const Row& row : rows) {
        X87Machine m;
        m.memory.put(A_AT, row.value);
        ASSERT_TRUE(m.run(program({fld_m80(A_AT), FXAM})));
        EXPECT_EQ(m.fpu.status & fsw::CONDITIONS, row.conditions) << row.name;
    }
    X87Machine empty;
    ASSERT_TRUE(empty.run(FXAM));
    EXPECT_EQ(empty.fpu.status & fsw::CONDITIONS, fsw::C3 | fsw::C0);
    EXPECT_EQ(empty.fpu.status & fsw::IE, 0) << "FXAM of an empty register is no fault";
}

TEST(X87Conditions, FptanPushesOne)
{
    X87Machine m;
    m.memory.put(A_AT, real64_bytes(0.5));
    ASSERT_TRUE(m.run(program({fld_m64(A_AT), FPTAN})));
    EXPECT_EQ(m.top(), 6u);
    EXPECT_EQ(m.st_bits(0), bits_of(1.0L));
    // The tangent replaces the operand and is then pushed down to ST(1) by the 1.
    EXPECT_NEAR(static_cast<double>(st(m.fpu, 1)), std::tan(0.5), 1e-15);
    EXPECT_EQ(m.fpu.status & fsw::C2, 0);
    // Two bits per register, R7 highest: R7 and R6 are valid (00) and the other six empty (11).
    EXPECT_EQ(m.fpu.tags, 0x0FFF);
}

// |x| >= 2^63 is out of range: C2 is set and the stack is as it was.
TEST(X87Conditions, TrigonometryOutOfRangeSetsC2)
{
    // 2^63 is the smallest magnitude that is refused. FPTAN and FSINCOS would normally push a
    // second value, so TOP staying at 7 shows that they did not.
    for (const Bytes& op : {FPTAN, FSIN, FCOS, FSINCOS}) {
        X87Machine m;
        m.memory.put(A_AT, real80_bytes(std::ldexp(1.0L, 63)));
        ASSERT_TRUE(m.run(program({fld_m80(A_AT), op})));
        EXPECT_NE(m.fpu.status & fsw::C2, 0) << std::hex << int{op[1]};
        EXPECT_EQ(m.top(), 7u);
        EXPECT_EQ(st(m.fpu, 0), std::ldexp(1.0L, 63));
    }
}

TEST(X87Conditions, FsincosLeavesTheCosineOnTop)
{
    X87Machine m;
    ASSERT_TRUE(m.run(program({FLD1, FSINCOS})));
    // Doubles between 0.5 and 1 are about 1.1e-16 apart, so this tolerance accepts only the same
    // double once the result is rounded.
    EXPECT_NEAR(static_cast<double>(st(m.fpu, 0)), std::cos(1.0), 1e-16);
    EXPECT_NEAR(static_cast<double>(st(m.fpu, 1)), std::sin(1.0), 1e-16);
}

// FPREM puts the quotient's low three bits in C0 (q2), C3 (q1), C1 (q0); C2 says that
// the reduction is incomplete (exponents more than 63 apart).
TEST(X87Conditions, FpremReportsTheQuotient)
{
    struct Row {
        long double dividend, divisor;
        Bytes op;
        long double remainder;
        std::uint16_t conditions;
    };
    // For 17 / 3 the truncated quotient 5 is binary 101, giving C0 and C1 with remainder 2. FPREM1
    // rounds 5.67 to 6, binary 110, giving C0 and C3 with remainder 17 - 18 = -1.
    const Row rows[] = {
        {10, 3, FPREM, 1, fsw::C3 | fsw::C1},                // q = 3
        {17, 3, FPREM, 2, fsw::C0 | fsw::C1},                // q = 5
        {17, 3, FPREM1, -1, fsw::C0 | fsw::C3},              // q = 6, round to nearest
        {-7, 2, FPREM, -1, fsw::C3 | fsw::C1},               // q = 3, sign of the dividend
        {1, 3, FPREM, 1, 0},                                 // q = 0
    };
    for (const Row& row : rows) {
        X87Machine m;
        m.memory.put(A_AT, real80_bytes(row.dividend));
        m.memory.put(B_AT, real80_bytes(row.divisor));
        // The divisor goes in first so that the dividend is in ST(0), where the remainder replaces
        // it.
        ASSERT_TRUE(m.run(program({fld_m80(B_AT), fld_m80(A_AT), row.op})));
        EXPECT_EQ(st(m.fpu, 0), row.remainder) << static_cast<double>(row.dividend);
        EXPECT_EQ(m.fpu.status & fsw::CONDITIONS, row.conditions) << static_cast<double>(row.dividend);
    }
    // 1e30 lies between 2^99 and 2^100 and 3 between 2 and 4, so the exponents are 98 apart and
    // one FPREM cannot finish. Only progress is checked: the value left must be smaller.
    X87Machine partial;
    partial.memory.put(A_AT, real80_bytes(1e30L));
    partial.memory.put(B_AT, real80_bytes(3.0L));
    ASSERT_TRUE(partial.run(program({fld_m80(B_AT), fld_m80(A_AT), FPREM})));
    EXPECT_NE(partial.fpu.status & fsw::C2, 0);
    EXPECT_LT(st(partial.fpu, 0), 1e30L);
}

TEST(X87Conditions, InvalidOperandsGiveTheIndefiniteWithIE)
{
    struct Row {
        std::string name;
        long double st1, st0;
        Bytes op;
    };
    // Values are in the order ST(1), ST(0). FSQRT does not use its ST(1), and FYL2X pops, so in
    // every row the result is read from ST(0).
    const Row rows[] = {
        {"FSQRT of -1", 0, -1, FSQRT},
        {"infinity minus infinity", HUGE_VALL, HUGE_VALL, st(0xD8, 0xE0, 1)},
        {"zero times infinity", 0, HUGE_VALL, st(0xD8, 0xC8, 1)},
        {"zero divided by zero", 0, 0, st(0xD8, 0xF0, 1)},
        {"FYL2X of -1", 1, -1, FYL2X},
        {"FPREM by zero", 0, 5, FPREM},
        {"FSCALE of zero by infinity", HUGE_VALL, 0, FSCALE},
    };
    for (const Row& row : rows) {
        X87Machine m;
        m.memory.put(A_AT, real80_bytes(row.st0));
        m.memory.put(B_AT, real80_bytes(row.st1));
        ASSERT_TRUE(m.run(program({fld_m80(B_AT), fld_m80(A_AT), row.op})));
        // Compares bit patterns, since a NaN is unequal even to itself.
        EXPECT_EQ(m.st_bits(0), INDEFINITE) << row.name << ": " << describe(m.st_bits(0));
        // SF must stay clear: the operands are at fault here, not the stack.
        EXPECT_EQ(m.fpu.status & (fsw::IE | fsw::SF), fsw::IE) << row.name;
    }
}

// A signalling NaN is quieted (significand bit 62 set) with IE when it is converted or
// used; an extended-real load moves it unchanged.
TEST(X87Conditions, SignallingNaNs)
{
    struct Row {
        std::string name;
        Bytes code;
        Extended expected;
        bool invalid;
    };
    // Widening moves the fraction to the top of the 64-bit significand. The lowest bit of the
    // m32real moves up 40 places and that of the m64real 11, giving 800; bit 63 is the integer bit
    // and bit 62 the quiet bit, together C000....
    const Row rows[] = {
        {"FLD m32real", x87asm::fld_m32(A_AT), {0xC000010000000000u, 0x7FFF}, true},
        {"FLD m64real", x87asm::fld_m64(B_AT), {0xC000000000000800u, 0x7FFF}, true},
        {"FLD m80real", x87asm::fld_m80(B_AT + 0x10), {0x8000000000000001u, 0x7FFF}, false},
        {"FADD of the loaded m80real", program({FLDZ, x87asm::fld_m80(B_AT + 0x10), st(0xD8, 0xC0, 1)}),
         {0xC000000000000001u, 0x7FFF}, true},
    };
    for (const Row& row : rows) {
        X87Machine m;
        m.memory.put(A_AT, little_endian(0x7F800001, 4));
        m.memory.put(B_AT, little_endian(0x7FF0000000000001, 8));
        m.memory.put(B_AT + 0x10, {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F});
        ASSERT_TRUE(m.run(row.code));
        EXPECT_EQ(m.st_bits(0), row.expected) << row.name << ": " << describe(m.st_bits(0));
        EXPECT_EQ((m.fpu.status & fsw::IE) != 0, row.invalid) << row.name;
    }
}

TEST(X87Conditions, DivisionByZeroGivesInfinityWithZE)
{
    X87Machine m;
    // FCHS makes ST(0) -1, so the division is -1 / +0 and the infinity must be negative.
    ASSERT_TRUE(m.run(program({FLDZ, FLD1, FCHS, st(0xD8, 0xF0, 1)})));
    EXPECT_EQ(m.st_bits(0), bits_of(-HUGE_VALL));
    EXPECT_EQ(m.fpu.status & (fsw::ZE | fsw::IE), fsw::ZE);
}

TEST(X87Conditions, FxtractAndFscaleTakeValuesApart)
{
    X87Machine m;
    m.memory.put(A_AT, real80_bytes(12.0L));
    // 12 = 1.5 x 2^3: the exponent 3 replaces the operand and the significand 1.5 is pushed above
    // it.
    ASSERT_TRUE(m.run(program({fld_m80(A_AT), FXTRACT})));
    EXPECT_EQ(st(m.fpu, 0), 1.5L);
    EXPECT_EQ(st(m.fpu, 1), 3.0L);
    // FSCALE undoes the split, 1.5 x 2^3 = 12, without popping the exponent.
    ASSERT_TRUE(m.run(FSCALE));
    EXPECT_EQ(st(m.fpu, 0), 12.0L);

    // Zero has no finite exponent, so FXTRACT reports minus infinity with ZE and keeps the zero as
    // significand.
    X87Machine zero;
    ASSERT_TRUE(zero.run(program({FLDZ, FXTRACT})));
    EXPECT_EQ(zero.st_bits(1), bits_of(-HUGE_VALL));
    EXPECT_EQ(zero.st_bits(0), bits_of(0.0L));
    EXPECT_NE(zero.fpu.status & fsw::ZE, 0);
}

}  // namespace
