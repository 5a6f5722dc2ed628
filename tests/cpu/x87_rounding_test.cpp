// The rounding control: FIST, FISTP, FRNDINT and FBSTP round by it, arithmetic
// rounds by it, and the precision control shortens arithmetic results. An integer
// store out of range gives the integer indefinite (0x8000...) with IE.
#include <cmath>
#include <limits>

#include "tests/cpu/x87_machine.h"

namespace {

using namespace x87asm;

// Runs short programs on a fresh X87Machine per case and compares exact bits and status flags. The
// control word goes in first by FLDCW, so it is in force for the instruction under test; results
// are then read from RESULT_AT or from the register stack. One-operand cases go through run_with,
// while the two division tests build their own machine. The three addresses lie 16 bytes apart,
// room enough for a ten-byte real or packed decimal.
constexpr std::uint16_t CONTROL_AT = 0x100, VALUE_AT = 0x110, RESULT_AT = 0x120;

// A plain OR is enough because the word after FNINIT has rounding field 00, to nearest.
std::uint16_t control_with(std::uint16_t rounding) { return static_cast<std::uint16_t>(fcw::AFTER_INIT | rounding); }

// FLDCW; FLD m80 value; then the instruction under test.
X87Machine run_with(std::uint16_t control, long double value, const Bytes& instruction)
{
    X87Machine m;
    m.memory.put(CONTROL_AT, little_endian(control, 2));
    // An m80 load is exact under any rounding or precision control, so the value reaches the
    // instruction unchanged.
    m.memory.put(VALUE_AT, real80_bytes(value));
    // EXPECT and not ASSERT, since a fatal assertion cannot return from a function that yields a
    // value.
    EXPECT_TRUE(m.run(program({fldcw(CONTROL_AT), fld_m80(VALUE_AT), instruction})));
    return m;
}

// Shared by the FISTP and FRNDINT tests, so expected must fit an m32 integer and also be exact as
// a long double.
struct IntegerRow {
    long double value;
    std::uint16_t rounding;
    std::int64_t expected;
};

// Ties go to even under ROUND_NEAREST: 2.5 gives 2 but 3.5 gives 4. The 1e-4000 rows need the
// extended range, as a double would already hold zero; however small, a nonzero value rounded away
// from zero gives 1 or -1.
const IntegerRow integer_rows[] = {
    {2.5L, fcw::ROUND_NEAREST, 2},   {2.5L, fcw::ROUND_DOWN, 2},   {2.5L, fcw::ROUND_UP, 3},
    {2.5L, fcw::ROUND_CHOP, 2},      {3.5L, fcw::ROUND_NEAREST, 4}, {-2.5L, fcw::ROUND_NEAREST, -2},
    {-2.5L, fcw::ROUND_DOWN, -3},    {-2.5L, fcw::ROUND_UP, -2},   {-2.5L, fcw::ROUND_CHOP, -2},
    {-0.75L, fcw::ROUND_DOWN, -1},   {-0.75L, fcw::ROUND_UP, 0},   {0.25L, fcw::ROUND_UP, 1},
    {1e-4000L, fcw::ROUND_UP, 1},    {-1e-4000L, fcw::ROUND_DOWN, -1},
};

TEST(X87Rounding, FistRoundsByTheRoundingControl)
{
    for (const IntegerRow& row : integer_rows) {
        // DB /3 is the popping store, FISTP m32.
        X87Machine m = run_with(control_with(row.rounding), row.value, mem(0xDB, 3, RESULT_AT));
        EXPECT_EQ(static_cast<std::int32_t>(m.memory.read32(RESULT_AT)), row.expected)
            << static_cast<double>(row.value) << " rounding " << std::hex << row.rounding;
        EXPECT_EQ(m.fpu.status & fsw::IE, 0);
        // PE is due exactly when a fraction was lost. Every row in the table has one, so each
        // expects PE.
        EXPECT_EQ(m.fpu.status & fsw::PE, row.value == std::floor(row.value) ? 0 : fsw::PE);
    }
}

TEST(X87Rounding, FrndintRoundsByTheRoundingControlAndKeepsTheSign)
{
    for (const IntegerRow& row : integer_rows) {
        X87Machine m = run_with(control_with(row.rounding), row.value, FRNDINT);
        EXPECT_EQ(st(m.fpu, 0), static_cast<long double>(row.expected)) << static_cast<double>(row.value);
        // The comparison above cannot tell -0 from +0. For -0.75 rounded up, expected is 0 and the
        // result must be -0, which only the sign bit shows.
        EXPECT_EQ(std::signbit(st(m.fpu, 0)), std::signbit(row.value)) << static_cast<double>(row.value);
    }
}

// The expected field holds the stored bit pattern, zero-extended from size bytes, not a signed
// number; invalid says whether IE must be set.
struct RangeRow {
    std::string name;
    long double value;
    Bytes store;
    unsigned size;
    std::uint64_t expected;
    bool invalid;
};

TEST(X87Rounding, IntegerStoresOutOfRangeGiveTheIntegerIndefinite)
{
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // Rounding comes before the range check: 32767.5 goes to the even 32768 and is out of range,
    // while -32768.4 goes to -32768 and fits. Both store 0x8000, so IE alone tells the indefinite
    // from the true minimum. The m64 rows use the popping DF /7, as there is no FIST m64.
    const RangeRow rows[] = {
        {"m16 40000", 40000.0L, mem(0xDF, 2, RESULT_AT), 2, 0x8000, true},
        {"m16 32767.5 rounds to 32768", 32767.5L, mem(0xDF, 2, RESULT_AT), 2, 0x8000, true},
        {"m16 -32768.4 rounds into range", -32768.4L, mem(0xDF, 2, RESULT_AT), 2, 0x8000, false},
        {"m16 -32767", -32767.0L, mem(0xDF, 2, RESULT_AT), 2, 0x8001, false},
        {"m32 3e9", 3e9L, mem(0xDB, 2, RESULT_AT), 4, 0x80000000u, true},
        {"m32 -2^31", -2147483648.0L, mem(0xDB, 2, RESULT_AT), 4, 0x80000000u, false},
        {"m64 1e19", 1e19L, mem(0xDF, 7, RESULT_AT), 8, 0x8000000000000000u, true},
        {"m64 2^62", 4611686018427387904.0L, mem(0xDF, 7, RESULT_AT), 8, 0x4000000000000000u, false},
        {"m32 NaN", nan, mem(0xDB, 2, RESULT_AT), 4, 0x80000000u, true},
        {"m16 infinity", -HUGE_VALL, mem(0xDF, 2, RESULT_AT), 2, 0x8000, true},
    };
    for (const RangeRow& row : rows) {
        X87Machine m = run_with(fcw::AFTER_INIT, row.value, row.store);
        std::uint64_t stored = 0;
        for (unsigned i = 0; i < row.size; ++i)
            stored |= std::uint64_t{m.memory.read8(RESULT_AT + i)} << (8 * i);
        EXPECT_EQ(stored, row.expected) << row.name;
        EXPECT_EQ((m.fpu.status & fsw::IE) != 0, row.invalid) << row.name;
    }
}

TEST(X87Rounding, FbstpRoundsAndStoresPackedDecimal)
{
    struct Row {
        long double value;
        std::uint16_t rounding;
        Bytes expected;
    };
    // Nine bytes hold two digits each, lowest first, and the tenth holds the sign. -1234.5 to
    // nearest is the even -1234, stored 34 12; rounded down it is -1235, stored 35 12.
    const Row rows[] = {
        {-1234.5L, fcw::ROUND_NEAREST, {0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {-1234.5L, fcw::ROUND_DOWN, {0x35, 0x12, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {999999999999999999.0L, fcw::ROUND_NEAREST, {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0}},
        // 10^18 has nineteen digits: the packed decimal indefinite.
        {1e18L, fcw::ROUND_NEAREST, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF}},
    };
    for (const Row& row : rows) {
        X87Machine m = run_with(control_with(row.rounding), row.value, mem(0xDF, 6, RESULT_AT));
        EXPECT_EQ(m.memory.get(RESULT_AT, 10), row.expected) << static_cast<double>(row.value);
        // The load moved the top to 7 and FBSTP must pop it back to 0, even when it stores the
        // indefinite with the exception masked.
        EXPECT_EQ(m.top(), 0u);
    }
}

// 1/3 has an endless significand 0xAAAA...: each mode and precision cuts it its own way.
TEST(X87Rounding, ArithmeticRoundsByTheControlWord)
{
    struct Row {
        std::uint16_t control;
        std::uint64_t significand;
        bool rounded_up;  // C1
    };
    // Bits 10-11 select the rounding and bits 8-9 the precision. At 53 bits the dropped part
    // begins 0101..., under half, so the value is cut; at 24 and 64 bits it begins 1010..., over
    // half, so nearest rounds up.
    const Row rows[] = {
        {0x037F, 0xAAAAAAAAAAAAAAABu, true},
        {0x077F, 0xAAAAAAAAAAAAAAAAu, false},
        {0x0B7F, 0xAAAAAAAAAAAAAAABu, true},
        {0x0F7F, 0xAAAAAAAAAAAAAAAAu, false},
        {0x027F, 0xAAAAAAAAAAAAA800u, false},  // 53-bit precision
        {0x007F, 0xAAAAAB0000000000u, true},   // 24-bit precision
    };
    for (const Row& row : rows) {
        X87Machine m;
        m.memory.put(CONTROL_AT, little_endian(row.control, 2));
        m.memory.put(VALUE_AT, {3, 0});
        // DE /6 is FIDIV m16, dividing the 1 on the stack by the integer word 3.
        ASSERT_TRUE(m.run(program({fldcw(CONTROL_AT), FLD1, mem(0xDE, 6, VALUE_AT)})));
        EXPECT_EQ(m.st_bits(0).significand, row.significand) << std::hex << row.control;
        // 1/3 is 1.0101... x 2^-2, so the biased exponent is 0x3FFF - 2 in every mode.
        EXPECT_EQ(m.st_bits(0).sign_exponent, 0x3FFD);
        EXPECT_EQ((m.fpu.status & fsw::C1) != 0, row.rounded_up) << std::hex << row.control;
        EXPECT_NE(m.fpu.status & fsw::PE, 0);
    }
}

// The constants are rounded from the unit's wider internal values: pi rounds up to
// ...C235 to nearest and is ...C234 when rounded down.
TEST(X87Rounding, ConstantsFollowTheRoundingControl)
{
    // run_with loads a zero first, so pi lands above it in ST(0). Chopping matches rounding down
    // because pi is positive.
    EXPECT_EQ(run_with(control_with(fcw::ROUND_NEAREST), 0, FLDPI).st_bits(0).significand, 0xC90FDAA22168C235u);
    EXPECT_EQ(run_with(control_with(fcw::ROUND_DOWN), 0, FLDPI).st_bits(0).significand, 0xC90FDAA22168C234u);
    EXPECT_EQ(run_with(control_with(fcw::ROUND_CHOP), 0, FLDPI).st_bits(0).significand, 0xC90FDAA22168C234u);
}

// Results below the normal range are denormal, with UE only when inexact (UE is
// masked); far below, the rounding mode gives the smallest denormal or zero.
TEST(X87Rounding, DenormalResults)
{
    const long double smallest_normal = std::numeric_limits<long double>::min();
    struct Row {
        std::uint16_t rounding;
        long double divisor;
        Extended expected;
        std::uint16_t flags;
    };
    // The smallest normal has significand 0x8000000000000000; a quarter of it is that shifted
    // right by two, exact and so without flags. Divided by 1e300 it falls far below half the
    // smallest denormal: rounding up gives significand 1, nearest gives zero.
    const Row rows[] = {
        {fcw::ROUND_NEAREST, 4.0L, {0x2000000000000000u, 0}, 0},
        {fcw::ROUND_NEAREST, 3.0L, {0x2AAAAAAAAAAAAAABu, 0}, fsw::UE | fsw::PE},
        {fcw::ROUND_DOWN, 3.0L, {0x2AAAAAAAAAAAAAAAu, 0}, fsw::UE | fsw::PE},
        {fcw::ROUND_UP, 1e300L, {1, 0}, fsw::UE | fsw::PE},
        {fcw::ROUND_NEAREST, 1e300L, {0, 0}, fsw::UE | fsw::PE},
    };
    for (const Row& row : rows) {
        X87Machine d;
        d.memory.put(CONTROL_AT, little_endian(control_with(row.rounding), 2));
        d.memory.put(VALUE_AT, real80_bytes(smallest_normal));
        d.memory.put(RESULT_AT, real80_bytes(row.divisor));
        // The divisor, kept at RESULT_AT here, is loaded first so that it ends in ST(1) under the
        // dividend; D8 F1 then divides ST(0) by ST(1). This st builds an encoding, unlike st(fpu,
        // i), which reads a register.
        ASSERT_TRUE(d.run(program({fldcw(CONTROL_AT), fld_m80(RESULT_AT), fld_m80(VALUE_AT), st(0xD8, 0xF0, 1)})));
        EXPECT_EQ(d.st_bits(0), row.expected) << describe(d.st_bits(0));
        EXPECT_EQ(d.fpu.status & (fsw::UE | fsw::PE), row.flags) << static_cast<double>(row.divisor);
        // A denormal result must be tagged special, and one that rounded away to nothing must be
        // tagged zero.
        EXPECT_EQ(physical_tag(d.fpu, physical_index(d.fpu, 0)), row.expected.significand ? Tag::special : Tag::zero);
    }
}

}  // namespace
