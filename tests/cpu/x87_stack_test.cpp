// The register stack: TOP, the tags that follow each value, and the masked responses
// to stack overflow and underflow (IE and SF, C1 = 1 for overflow, 0 for underflow).
#include <cmath>

#include "tests/cpu/x87_machine.h"

namespace {

using namespace x87asm;

// Runs short x87 programs, each on a fresh machine, and compares the state they leave with literal
// expectations. The table from stack_rows() feeds the parameterized StackTable test, which checks
// TOP, the tag word, the flags in this mask and the listed registers. A separate test covers
// stores from an empty stack, where the result lands in memory. Status bits outside the mask, such
// as the C3 that FCOMPP sets for equal operands, are not compared.
constexpr std::uint16_t STACK_FLAGS = fsw::IE | fsw::SF | fsw::C1 | fsw::DE;

struct StackRow {
    std::string name;
    Bytes code;
    std::vector<std::pair<std::uint16_t, Bytes>> memory_before;
    unsigned top;
    // Two bits for each physical register, R0 lowest: 00 valid, 01 zero, 10 special, 11 empty. One
    // FLD1 fills R7 alone, so 0x3FFF; FLDZ there gives 0x7FFF, an infinity 0xBFFF. Bits stay with
    // the register when TOP moves.
    std::uint16_t tags;
    std::uint16_t stack_flags;  // IE, SF, C1 and DE after the program
    // Registers beyond the end of this list are not compared, so an empty list leaves the values
    // to the tags.
    std::vector<Extended> stack;  // ST(0), ST(1), ... after the program
};

const Extended ONE{0x8000000000000000u, 0x3FFF};
const Extended PI{0xC90FDAA22168C235u, 0x4000};

std::vector<StackRow> stack_rows()
{
    // Eight pushes take TOP from 0 through 7 down to 0 and fill every register. The ninth wraps to
    // R7, which is still occupied, so the indefinite replaces its 1.0: tags 0x8000, with ST(1)
    // being R0.
    const Bytes nine_loads = program({FLD1, FLD1, FLD1, FLD1, FLD1, FLD1, FLD1, FLD1, FLDPI});
    return {
        {"FLD1 pushes onto R7", FLD1, {}, 7, 0x3FFF, 0, {ONE}},
        {"FLDZ is tagged zero", FLDZ, {}, 7, 0x7FFF, 0, {{0, 0}}},
        {"FLD ST(0) duplicates the top", program({FLDPI, st(0xD9, 0xC0, 0)}), {}, 6, 0x0FFF, 0, {PI, PI}},
        {"FLD ST(1) reads before the push", program({FLDPI, FLD1, st(0xD9, 0xC0, 1)}), {}, 5, 0x03FF, 0, {PI, ONE, PI}},
        {"a denormal real32 loads as a normal extended value, with DE",
         fld_m32(0x100), {{0x100, {1, 0, 0, 0}}}, 7, 0x3FFF, fsw::DE, {{0x8000000000000000u, 0x3FFF - 149}}},
        {"an infinity is tagged special", fld_m64(0x100), {{0x100, real64_bytes(-HUGE_VAL)}}, 7, 0xBFFF, 0,
         {{0x8000000000000000u, 0xFFFF}}},
        {"an unnormal is tagged special", fld_m80(0x100), {{0x100, {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}}},
         7, 0xBFFF, 0, {{0x4000000000000000u, 0x3FFF}}},
        {"the ninth push overflows into the indefinite", nine_loads, {}, 7, 0x8000, fsw::IE | fsw::SF | fsw::C1,
         {INDEFINITE, ONE}},
        {"FSTP of an empty ST(0) underflows and still pops", fstp_m64(0x100), {}, 1, 0xFFFF, fsw::IE | fsw::SF, {}},
        {"FADD with an empty ST(1) writes the indefinite", program({FLD1, st(0xD8, 0xC0, 1)}), {}, 7, 0xBFFF,
         fsw::IE | fsw::SF, {INDEFINITE}},
        {"FADDP with an empty ST(0) puts the indefinite in ST(1) and pops", st(0xDE, 0xC0, 1), {}, 1, 0xFFFB,
         fsw::IE | fsw::SF, {INDEFINITE}},
        {"FXCH with an empty ST(1) exchanges the indefinite", program({FLD1, st(0xD9, 0xC8, 1)}), {}, 7, 0xBFFC,
         fsw::IE | fsw::SF, {INDEFINITE, ONE}},
        {"FXCH exchanges", program({FLD1, FLDPI, st(0xD9, 0xC8, 1)}), {}, 6, 0x0FFF, 0, {ONE, PI}},
        {"FFREE empties a register without moving TOP", program({FLD1, FLD1, st(0xDD, 0xC0, 1)}), {}, 6, 0xCFFF,
         0, {ONE}},
        {"FINCSTP moves TOP and leaves the tags", program({FLD1, FINCSTP}), {}, 0, 0x3FFF, 0, {}},
        {"FDECSTP moves TOP and leaves the tags", FDECSTP, {}, 7, 0xFFFF, 0, {}},
        {"FCOMPP pops twice", program({FLD1, FLD1, FCOMPP}), {}, 0, 0xFFFF, 0, {}},
        {"FSTP ST(1) moves the top down one", program({FLD1, FLDPI, st(0xDD, 0xD8, 1)}), {}, 7, 0x3FFF, 0, {PI}},
        {"C1 returns to 0 at the next push that fits",
         program({nine_loads, st(0xDD, 0xD8, 0), FLD1}), {}, 7, 0x0000, fsw::IE | fsw::SF, {ONE, ONE}},
        {"FNINIT empties every register and resets TOP", program({FLD1, FLD1, FNINIT}), {}, 0, 0xFFFF, 0, {}},
    };
}

class StackTable : public testing::TestWithParam<StackRow> {};

TEST_P(StackTable, TopTagsFlagsAndValues)
{
    const StackRow& row = GetParam();
    X87Machine m;
    for (const auto& [address, bytes] : row.memory_before)
        m.memory.put(address, bytes);
    // A program that does not run to its end stops the row here, before its state is compared.
    ASSERT_TRUE(m.run(row.code));
    EXPECT_EQ(m.top(), row.top);
    EXPECT_EQ(m.fpu.tags, row.tags) << std::hex << m.fpu.tags;
    EXPECT_EQ(m.fpu.status & STACK_FLAGS, row.stack_flags) << std::hex << m.fpu.status;
    // Indexes count from TOP, so a value in the wrong physical register fails here too.
    for (unsigned i = 0; i < row.stack.size(); ++i)
        EXPECT_EQ(m.st_bits(i), row.stack[i]) << "ST(" << i << ") is " << describe(m.st_bits(i));
}

INSTANTIATE_TEST_SUITE_P(X87, StackTable, testing::ValuesIn(stack_rows()),
                         [](const auto& info) { return test_name(info.param.name); });

TEST(X87Stack, AnUnderflowingStoreWritesTheIndefiniteInTheMemoryFormat)
{
    struct Case {
        Bytes code;
        unsigned size;
        Bytes expected;
    };
    // A fresh stack is empty, so every store here underflows. Real formats receive the negative
    // quiet NaN, integers their most negative value (0x8000 for 16 bits), and packed BCD its own
    // indefinite pattern; bytes are listed lowest address first.
    const Case cases[] = {
        {mem(0xD9, 3, 0x100), 4, {0x00, 0x00, 0xC0, 0xFF}},
        {mem(0xDD, 3, 0x100), 8, {0, 0, 0, 0, 0, 0, 0xF8, 0xFF}},
        {mem(0xDF, 3, 0x100), 2, {0x00, 0x80}},
        {mem(0xDB, 3, 0x100), 4, {0, 0, 0, 0x80}},
        {mem(0xDF, 7, 0x100), 8, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {mem(0xDF, 6, 0x100), 10, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF}},
        {fstp_m80(0x100), 10, real80_bytes(indefinite())},
    };
    for (const Case& c : cases) {
        // IE and SF are sticky, so a machine shared between cases would let an earlier underflow
        // satisfy the flag check.
        X87Machine m;
        ASSERT_TRUE(m.run(c.code));
        EXPECT_EQ(m.memory.get(0x100, c.size), c.expected) << "opcode " << std::hex << int{c.code[0]};
        EXPECT_EQ(m.fpu.status & STACK_FLAGS, fsw::IE | fsw::SF);
    }
}

}  // namespace
