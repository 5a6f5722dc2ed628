// The x87 opcode map. Each row is one form: its opcode, the ModRM it matches, its
// mnemonic, its operand kind and its handler. Encodings that no row matches are invalid:
// FCMOVcc, FCOMI, FUCOMI and their popping forms (Pentium Pro) and FISTTP (SSE3). The
// register aliases that every x87 since the 8087 runs (FSTP1, FCOM2, FCOMP3, FXCH4,
// FCOMP5, FFREEP, FXCH7, FSTP8, FSTP9) have rows, under the names disassemblers give them.
#include "cpu/x87/opcode_map.h"

#include "cpu/x87/execute_x87.h"

#include <array>

#include "cpu/x87/arithmetic.h"
#include "cpu/x87/compare.h"
#include "cpu/x87/environment.h"
#include "cpu/x87/functions.h"
#include "cpu/x87/loads_stores.h"

namespace {

using K = X87Operand;

// Builds a row for a memory operand. `reg` is the middle field of ModRM, 0 to 7; mod and rm stay
// out of the row because they only choose the address, so one row answers for each addressing
// mode. For example, D9 with ModRM 0x28 and D9 with 0x6E both have reg 5 and both reach FLDCW.
constexpr X87Form mem(std::uint8_t opcode, std::uint8_t reg, const char* mnemonic, K operand, X87Handler h)
{
    return {opcode, X87Match::memory, reg, mnemonic, operand, h, false};
}
// Builds a row for a register operand that covers all eight values of i. With reg 3 under D8 it
// matches ModRM 0xD8 to 0xDF, that is FCOMP with ST(0) to ST(7); the handler takes i from the
// instruction, not from the row.
constexpr X87Form regs(std::uint8_t opcode, std::uint8_t reg, const char* mnemonic, K operand, X87Handler h)
{
    return {opcode, X87Match::registers, reg, mnemonic, operand, h, false};
}
// Builds a row for a single register encoding, so `modrm` is the whole byte and must be 0xC0 or
// more. It serves where neighbours under the same reg differ or are invalid: under DE only 0xD9
// (FCOMPP) is taken from reg 3, and 0xD8 and 0xDA to 0xDF stay without a form.
constexpr X87Form one(std::uint8_t opcode, std::uint8_t modrm, const char* mnemonic, K operand, X87Handler h)
{
    return {opcode, X87Match::exact, modrm, mnemonic, operand, h, false};
}
// Wraps a finished row and returns it with the control flag set, which the three builders leave
// false. The flag can't be told from the handler: FNOP and FNENI share no_operation, yet only
// FNENI carries it, so a new control row has to be wrapped explicitly.
constexpr X87Form control(X87Form form)
{
    form.control = true;
    return form;
}

// Condition bits handed to the function handlers as template arguments, chosen by what the
// instruction reports. C1 alone suits operations that tell only of rounding or a stack fault.
constexpr std::uint16_t C1 = fsw::C1;
// For FSIN, FCOS, FSINCOS and FPTAN, which also use C2 to say that the operand was out of range
// and was left unreduced.
constexpr std::uint16_t C1_C2 = fsw::C1 | fsw::C2;
// For FPREM and FPREM1, which use all four bits: C2 says that the reduction is incomplete, and
// once it is complete C0, C3 and C1 hold the low three bits of the quotient. A quotient of 5
// (binary 101) gives C0 = 1, C3 = 0, C1 = 1.
constexpr std::uint16_t ALL_C = fsw::CONDITIONS;

// A row's position is its form number, so inserting or moving a row renumbers those after it, and
// a number is meaningful only with the table it came from. Order has no effect on matching, since
// no two rows may claim the same encoding. An encoding is made invalid simply by having no row.
constexpr X87Form x87_forms[] = {
    // D8: ST(0) with m32real, ST(0) with ST(i)
    mem(0xD8, 0, "FADD", K::m32real, arith_st0_memory<Fadd, Real32>),
    mem(0xD8, 1, "FMUL", K::m32real, arith_st0_memory<Fmul, Real32>),
    mem(0xD8, 2, "FCOM", K::m32real, compare_memory<Real32, 0>),
    mem(0xD8, 3, "FCOMP", K::m32real, compare_memory<Real32, 1>),
    mem(0xD8, 4, "FSUB", K::m32real, arith_st0_memory<Fsub, Real32>),
    mem(0xD8, 5, "FSUBR", K::m32real, arith_st0_memory<Fsubr, Real32>),
    mem(0xD8, 6, "FDIV", K::m32real, arith_st0_memory<Fdiv, Real32>),
    mem(0xD8, 7, "FDIVR", K::m32real, arith_st0_memory<Fdivr, Real32>),
    regs(0xD8, 0, "FADD", K::st0_sti, arith_st0_sti<Fadd>),
    regs(0xD8, 1, "FMUL", K::st0_sti, arith_st0_sti<Fmul>),
    regs(0xD8, 2, "FCOM", K::sti, compare_sti<false, 0>),
    regs(0xD8, 3, "FCOMP", K::sti, compare_sti<false, 1>),
    regs(0xD8, 4, "FSUB", K::st0_sti, arith_st0_sti<Fsub>),
    regs(0xD8, 5, "FSUBR", K::st0_sti, arith_st0_sti<Fsubr>),
    regs(0xD8, 6, "FDIV", K::st0_sti, arith_st0_sti<Fdiv>),
    regs(0xD8, 7, "FDIVR", K::st0_sti, arith_st0_sti<Fdivr>),

    // D9: loads and stores of m32real, the environment, the control word, the D9 E0-FF group
    mem(0xD9, 0, "FLD", K::m32real, load_memory<Real32>),
    mem(0xD9, 2, "FST", K::m32real, store_memory<Real32, false>),
    mem(0xD9, 3, "FSTP", K::m32real, store_memory<Real32, true>),
    control(mem(0xD9, 4, "FLDENV", K::m14byte, load_environment)),
    control(mem(0xD9, 5, "FLDCW", K::m2byte, load_control_word)),
    control(mem(0xD9, 6, "FNSTENV", K::m14byte, store_environment)),
    control(mem(0xD9, 7, "FNSTCW", K::m2byte, store_control_word)),
    regs(0xD9, 0, "FLD", K::sti, load_sti),
    regs(0xD9, 1, "FXCH", K::sti, exchange_sti),
    regs(0xD9, 3, "FSTP1", K::sti, store_sti<true>),
    one(0xD9, 0xD0, "FNOP", K::none, no_operation),
    one(0xD9, 0xE0, "FCHS", K::none, change_sign),
    one(0xD9, 0xE1, "FABS", K::none, absolute_value),
    one(0xD9, 0xE4, "FTST", K::none, test_st0),
    one(0xD9, 0xE5, "FXAM", K::none, examine_st0),
    one(0xD9, 0xE8, "FLD1", K::none, load_constant<Constant::one>),
    one(0xD9, 0xE9, "FLDL2T", K::none, load_constant<Constant::log2_ten>),
    one(0xD9, 0xEA, "FLDL2E", K::none, load_constant<Constant::log2_e>),
    one(0xD9, 0xEB, "FLDPI", K::none, load_constant<Constant::pi>),
    one(0xD9, 0xEC, "FLDLG2", K::none, load_constant<Constant::log10_two>),
    one(0xD9, 0xED, "FLDLN2", K::none, load_constant<Constant::ln_two>),
    one(0xD9, 0xEE, "FLDZ", K::none, load_constant<Constant::zero>),
    one(0xD9, 0xF0, "F2XM1", K::none, unary_st0<Unary::two_to_x_minus_1, C1>),
    one(0xD9, 0xF1, "FYL2X", K::none, popping_st1<Popping::y_log2_x>),
    one(0xD9, 0xF2, "FPTAN", K::none, pushing_st0<Pushing::partial_tangent, C1_C2>),
    one(0xD9, 0xF3, "FPATAN", K::none, popping_st1<Popping::arctangent>),
    one(0xD9, 0xF4, "FXTRACT", K::none, pushing_st0<Pushing::extract, C1>),
    one(0xD9, 0xF5, "FPREM1", K::none, binary_st0_st1<Binary::ieee_remainder, ALL_C>),
    one(0xD9, 0xF6, "FDECSTP", K::none, decrement_top),
    one(0xD9, 0xF7, "FINCSTP", K::none, increment_top),
    one(0xD9, 0xF8, "FPREM", K::none, binary_st0_st1<Binary::partial_remainder, ALL_C>),
    one(0xD9, 0xF9, "FYL2XP1", K::none, popping_st1<Popping::y_log2_x_plus_1>),
    one(0xD9, 0xFA, "FSQRT", K::none, unary_st0<Unary::square_root, C1>),
    one(0xD9, 0xFB, "FSINCOS", K::none, pushing_st0<Pushing::sine_cosine, C1_C2>),
    one(0xD9, 0xFC, "FRNDINT", K::none, unary_st0<Unary::round_to_integer, C1>),
    one(0xD9, 0xFD, "FSCALE", K::none, binary_st0_st1<Binary::scale, C1>),
    one(0xD9, 0xFE, "FSIN", K::none, unary_st0<Unary::sine, C1_C2>),
    one(0xD9, 0xFF, "FCOS", K::none, unary_st0<Unary::cosine, C1_C2>),

    // DA: ST(0) with m32int; FUCOMPP
    mem(0xDA, 0, "FIADD", K::m32int, arith_st0_memory<Fadd, Int32>),
    mem(0xDA, 1, "FIMUL", K::m32int, arith_st0_memory<Fmul, Int32>),
    mem(0xDA, 2, "FICOM", K::m32int, compare_memory<Int32, 0>),
    mem(0xDA, 3, "FICOMP", K::m32int, compare_memory<Int32, 1>),
    mem(0xDA, 4, "FISUB", K::m32int, arith_st0_memory<Fsub, Int32>),
    mem(0xDA, 5, "FISUBR", K::m32int, arith_st0_memory<Fsubr, Int32>),
    mem(0xDA, 6, "FIDIV", K::m32int, arith_st0_memory<Fdiv, Int32>),
    mem(0xDA, 7, "FIDIVR", K::m32int, arith_st0_memory<Fdivr, Int32>),
    one(0xDA, 0xE9, "FUCOMPP", K::none, compare_sti<true, 2>),

    // DB: m32int and m80real transfers; FNCLEX, FNINIT, and the 8087 and 287 controls
    // that the 387 and later execute as FNOP
    mem(0xDB, 0, "FILD", K::m32int, load_memory<Int32>),
    mem(0xDB, 2, "FIST", K::m32int, store_memory<Int32, false>),
    mem(0xDB, 3, "FISTP", K::m32int, store_memory<Int32, true>),
    mem(0xDB, 5, "FLD", K::m80real, load_memory<Real80>),
    mem(0xDB, 7, "FSTP", K::m80real, store_memory<Real80, true>),
    control(one(0xDB, 0xE0, "FNENI", K::none, no_operation)),
    control(one(0xDB, 0xE1, "FNDISI", K::none, no_operation)),
    control(one(0xDB, 0xE2, "FNCLEX", K::none, clear_exceptions)),
    control(one(0xDB, 0xE3, "FNINIT", K::none, initialise)),
    control(one(0xDB, 0xE4, "FSETPM", K::none, no_operation)),

    // DC: ST(0) with m64real, ST(i) with ST(0)
    mem(0xDC, 0, "FADD", K::m64real, arith_st0_memory<Fadd, Real64>),
    mem(0xDC, 1, "FMUL", K::m64real, arith_st0_memory<Fmul, Real64>),
    mem(0xDC, 2, "FCOM", K::m64real, compare_memory<Real64, 0>),
    mem(0xDC, 3, "FCOMP", K::m64real, compare_memory<Real64, 1>),
    mem(0xDC, 4, "FSUB", K::m64real, arith_st0_memory<Fsub, Real64>),
    mem(0xDC, 5, "FSUBR", K::m64real, arith_st0_memory<Fsubr, Real64>),
    mem(0xDC, 6, "FDIV", K::m64real, arith_st0_memory<Fdiv, Real64>),
    mem(0xDC, 7, "FDIVR", K::m64real, arith_st0_memory<Fdivr, Real64>),
    regs(0xDC, 0, "FADD", K::sti_st0, arith_sti_st0<Fadd, false>),
    regs(0xDC, 1, "FMUL", K::sti_st0, arith_sti_st0<Fmul, false>),
    regs(0xDC, 2, "FCOM2", K::sti, compare_sti<false, 0>),
    regs(0xDC, 3, "FCOMP3", K::sti, compare_sti<false, 1>),
    // With ST(i) as destination, reg 4 and 5 (6 and 7) swap: E0+i is ST(i) <- ST(0) - ST(i).
    regs(0xDC, 4, "FSUBR", K::sti_st0, arith_sti_st0<Fsubr, false>),
    regs(0xDC, 5, "FSUB", K::sti_st0, arith_sti_st0<Fsub, false>),
    regs(0xDC, 6, "FDIVR", K::sti_st0, arith_sti_st0<Fdivr, false>),
    regs(0xDC, 7, "FDIV", K::sti_st0, arith_sti_st0<Fdiv, false>),

    // DD: m64real transfers, the whole state, the status word; FFREE, FST, FUCOM
    mem(0xDD, 0, "FLD", K::m64real, load_memory<Real64>),
    mem(0xDD, 2, "FST", K::m64real, store_memory<Real64, false>),
    mem(0xDD, 3, "FSTP", K::m64real, store_memory<Real64, true>),
    control(mem(0xDD, 4, "FRSTOR", K::m94byte, restore_state)),
    control(mem(0xDD, 6, "FNSAVE", K::m94byte, save_state)),
    control(mem(0xDD, 7, "FNSTSW", K::m2byte, store_status_word)),
    regs(0xDD, 0, "FFREE", K::sti, free_register),
    regs(0xDD, 1, "FXCH4", K::sti, exchange_sti),
    regs(0xDD, 2, "FST", K::sti, store_sti<false>),
    regs(0xDD, 3, "FSTP", K::sti, store_sti<true>),
    regs(0xDD, 4, "FUCOM", K::sti, compare_sti<true, 0>),
    regs(0xDD, 5, "FUCOMP", K::sti, compare_sti<true, 1>),

    // DE: ST(0) with m16int, the popping register forms, FCOMPP
    mem(0xDE, 0, "FIADD", K::m16int, arith_st0_memory<Fadd, Int16>),
    mem(0xDE, 1, "FIMUL", K::m16int, arith_st0_memory<Fmul, Int16>),
    mem(0xDE, 2, "FICOM", K::m16int, compare_memory<Int16, 0>),
    mem(0xDE, 3, "FICOMP", K::m16int, compare_memory<Int16, 1>),
    mem(0xDE, 4, "FISUB", K::m16int, arith_st0_memory<Fsub, Int16>),
    mem(0xDE, 5, "FISUBR", K::m16int, arith_st0_memory<Fsubr, Int16>),
    mem(0xDE, 6, "FIDIV", K::m16int, arith_st0_memory<Fdiv, Int16>),
    mem(0xDE, 7, "FIDIVR", K::m16int, arith_st0_memory<Fdivr, Int16>),
    regs(0xDE, 0, "FADDP", K::sti_st0, arith_sti_st0<Fadd, true>),
    regs(0xDE, 1, "FMULP", K::sti_st0, arith_sti_st0<Fmul, true>),
    regs(0xDE, 2, "FCOMP5", K::sti, compare_sti<false, 1>),
    one(0xDE, 0xD9, "FCOMPP", K::none, compare_sti<false, 2>),
    regs(0xDE, 4, "FSUBRP", K::sti_st0, arith_sti_st0<Fsubr, true>),
    regs(0xDE, 5, "FSUBP", K::sti_st0, arith_sti_st0<Fsub, true>),
    regs(0xDE, 6, "FDIVRP", K::sti_st0, arith_sti_st0<Fdivr, true>),
    regs(0xDE, 7, "FDIVP", K::sti_st0, arith_sti_st0<Fdiv, true>),

    // DF: m16int, m64int and BCD transfers; FNSTSW AX
    mem(0xDF, 0, "FILD", K::m16int, load_memory<Int16>),
    mem(0xDF, 2, "FIST", K::m16int, store_memory<Int16, false>),
    mem(0xDF, 3, "FISTP", K::m16int, store_memory<Int16, true>),
    mem(0xDF, 4, "FBLD", K::m80bcd, load_memory<Bcd>),
    mem(0xDF, 5, "FILD", K::m64int, load_memory<Int64>),
    mem(0xDF, 6, "FBSTP", K::m80bcd, store_memory<Bcd, true>),
    mem(0xDF, 7, "FISTP", K::m64int, store_memory<Int64, true>),
    regs(0xDF, 0, "FFREEP", K::sti, free_register_and_pop),
    regs(0xDF, 1, "FXCH7", K::sti, exchange_sti),
    regs(0xDF, 2, "FSTP8", K::sti, store_sti<true>),
    regs(0xDF, 3, "FSTP9", K::sti, store_sti<true>),
    control(one(0xDF, 0xE0, "FNSTSW", K::ax, store_status_word_ax)),
};

constexpr unsigned FORM_COUNT = sizeof(x87_forms) / sizeof(x87_forms[0]);
// Marks a slot that no row claims. It has to differ from every row number, which the assertion
// below ensures; the same bound lets row numbers be narrowed to a byte without loss.
constexpr std::uint8_t NO_FORM = 0xFF;
static_assert(FORM_COUNT < NO_FORM);

// Each opcode has 8 memory slots (by reg) and 64 register slots (by the low six bits).
constexpr unsigned SLOTS_PER_OPCODE = 8 + 64;

// Maps an encoding to its place in the index. The opcode must be D8 to DF: a lower one would wrap
// the unsigned subtraction and a higher one would run past the end. DE D9 gives 6 * 72 + 8 + 25 =
// 465, and the last slot, DF FF, gives 7 * 72 + 8 + 63 = 575.
constexpr unsigned slot_of(std::uint8_t opcode, std::uint8_t modrm)
{
    const unsigned base = (opcode - 0xD8u) * SLOTS_PER_OPCODE;
    // Below 0xC0 only reg counts, so the 192 memory ModRM values fold into eight slots; from 0xC0
    // up each value keeps a slot of its own, after those eight.
    return modrm < 0xC0 ? base + ((modrm >> 3) & 7u) : base + 8 + (modrm & 0x3Fu);
}

// Gives a slot to a row and refuses one already taken. Because the index is built as a constant,
// reaching the throw stops the build, so an overlap between rows can't turn into a silent choice
// by order.
constexpr void claim(std::array<std::uint8_t, 8 * SLOTS_PER_OPCODE>& index, unsigned slot, unsigned form)
{
    if (index[slot] != NO_FORM)
        throw "two rows of the x87 opcode map match the same encoding";
    index[slot] = static_cast<std::uint8_t>(form);
}

// Expands the rows into a direct lookup table, so that decoding takes one array read instead of a
// search. A memory row claims one slot, a registers row eight and an exact row one.
constexpr std::array<std::uint8_t, 8 * SLOTS_PER_OPCODE> build_index()
{
    std::array<std::uint8_t, 8 * SLOTS_PER_OPCODE> index{};
    // Zero is the number of the first row, so without this fill each unclaimed encoding would
    // decode as FADD m32real, and the first claim would already find its slot taken.
    index.fill(NO_FORM);
    for (unsigned f = 0; f < FORM_COUNT; ++f) {
        const X87Form& form = x87_forms[f];
        // Limits the field to what its match kind can hold. A reg of 8 would spill into the mod
        // bits (8 << 3 is 0x40) and land on the slot of reg 0; an exact ModRM below 0xC0 would
        // land on a memory slot.
        if (form.opcode < 0xD8 || form.field > (form.match == X87Match::exact ? 0xFF : 7) ||
            (form.match == X87Match::exact && form.field < 0xC0))
            throw "an x87 row names an opcode or ModRM outside D8-DF";
        switch (form.match) {
        // Mod 0 and rm 0 stand in for all memory modes here, since slot_of drops both fields.
        case X87Match::memory: claim(index, slot_of(form.opcode, static_cast<std::uint8_t>(form.field << 3)), f); break;
        case X87Match::registers:
            for (unsigned i = 0; i < 8; ++i)
                claim(index, slot_of(form.opcode, static_cast<std::uint8_t>(0xC0 | form.field << 3 | i)), f);
            break;
        case X87Match::exact: claim(index, slot_of(form.opcode, form.field), f); break;
        }
    }
    return index;
}

// Being constexpr, this forces build_index to run at compile time, which is what turns its throws
// into build errors.
constexpr std::array<std::uint8_t, 8 * SLOTS_PER_OPCODE> form_index = build_index();

}  // namespace

// Finds the row for an encoding, or null when the opcode is not an x87 one or no row matches. D9
// with ModRM 0x0E has reg 1, slot 73, which no row claims, so it gives null. The pointer leads
// into the static table and stays valid for the whole run.
const X87Form* find_x87_form(std::uint8_t opcode, std::uint8_t modrm)
{
    // Has to come before slot_of, which relies on this range.
    if (opcode < 0xD8 || opcode > 0xDF)
        return nullptr;
    const std::uint8_t f = form_index[slot_of(opcode, modrm)];
    return f == NO_FORM ? nullptr : &x87_forms[f];
}

// Takes the number from the row's address, so `form` must be a row of the table itself, as
// find_x87_form returns it; a copy would give a meaningless difference.
std::uint8_t x87_form_number(const X87Form& form) { return static_cast<std::uint8_t>(&form - x87_forms); }

// The inverse of x87_form_number, with no range check: pass only numbers obtained from it. NO_FORM
// is not one of them and would index past the table.
const X87Form& x87_form_numbered(std::uint8_t number) { return x87_forms[number]; }

// Names an encoding without running it. An invalid encoding is told by a null mnemonic, which
// callers must test before using it as text; the operand kind alone doesn't tell, as valid forms
// such as FNOP also have none.
X87Description describe_x87(std::uint8_t opcode, std::uint8_t modrm)
{
    const X87Form* form = find_x87_form(opcode, modrm);
    if (form == nullptr)
        return {nullptr, X87Operand::none};
    return {form->mnemonic, form->operand};
}

// Gives the operand text with the destination first, which is all that separates the two register
// orders. The register index stays a literal i, because the kind doesn't carry it.
const char* x87_operand_name(X87Operand operand)
{
    switch (operand) {
    case X87Operand::none: return "";
    case X87Operand::st0_sti: return "st(0), st(i)";
    case X87Operand::sti_st0: return "st(i), st(0)";
    case X87Operand::sti: return "st(i)";
    case X87Operand::ax: return "ax";
    case X87Operand::m16int: return "m16int";
    case X87Operand::m32int: return "m32int";
    case X87Operand::m64int: return "m64int";
    case X87Operand::m32real: return "m32real";
    case X87Operand::m64real: return "m64real";
    case X87Operand::m80real: return "m80real";
    case X87Operand::m80bcd: return "m80bcd";
    case X87Operand::m2byte: return "m2byte";
    case X87Operand::m14byte: return "m14byte";
    case X87Operand::m94byte: return "m94byte";
    }
    // Reached only by a value that is none of the cases above; it then reads like an absent
    // operand, and the result is never null.
    return "";
}
