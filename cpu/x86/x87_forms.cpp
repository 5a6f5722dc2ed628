// The Pentium's x87 instruction forms. The undocumented aliases some CPUs accept (D9 D8-DF,
// DC D0-DF, DD C8-CF, DE D0-D7, DF C0-DF other than FNSTSW AX) are left out: they stop
// the run. FNENI, FNDISI and FSETPM are the 8087's and 287's and do nothing on a Pentium.
#include "cpu/x86/x87_forms.h"

namespace x86 {
namespace {
using enum X87Operands;

// Builds a row for a memory operand. The -1 in the modrm field marks a row chosen by its reg field
// alone, so one row serves mod 0 to 2 with every r/m: D8 06 and D8 40 both have reg 0 and find
// FADD dword. The last argument tells apart rows that share a mnemonic, such as FADD dword under
// D8 and FADD qword under DC.
constexpr X87Form mem(std::uint8_t opcode, std::uint8_t reg, const char* mnemonic, X87Operands size)
{
    return {opcode, false, -1, reg, mnemonic, size};
}
// Builds a row for the eight register encodings that share a reg field; the low three bits, the i
// of ST(i), stay out of the row. Thus D9 C8 to D9 CF all find the single FXCH row with reg 1.
constexpr X87Form regs(std::uint8_t opcode, std::uint8_t reg, const char* mnemonic, X87Operands operands)
{
    return {opcode, true, -1, reg, mnemonic, operands};
}
// Builds a row for one ModRM byte only, where the low three bits pick the instruction instead of a
// stack register. The byte has to be 0xC0 or above, since the row is marked as a register form and
// x87_form compares it only with such bytes.
constexpr X87Form exact(std::uint8_t opcode, std::uint8_t modrm, const char* mnemonic, X87Operands operands = none)
{
    // The reg field is derived from the byte, E9 giving 5, but x87_form does not select by it
    // here: a modrm that is not negative keeps the row out of the match by reg.
    return {opcode, true, modrm, static_cast<std::uint8_t>((modrm >> 3) & 7), mnemonic, operands};
}

// clang-format off
constexpr X87Form forms[] = {
    mem(0xD8, 0, "FADD", dword),  mem(0xD8, 1, "FMUL", dword),  mem(0xD8, 2, "FCOM", dword),
    mem(0xD8, 3, "FCOMP", dword), mem(0xD8, 4, "FSUB", dword),  mem(0xD8, 5, "FSUBR", dword),
    mem(0xD8, 6, "FDIV", dword),  mem(0xD8, 7, "FDIVR", dword),
    regs(0xD8, 0, "FADD", st0_sti), regs(0xD8, 1, "FMUL", st0_sti), regs(0xD8, 2, "FCOM", sti),
    regs(0xD8, 3, "FCOMP", sti),    regs(0xD8, 4, "FSUB", st0_sti), regs(0xD8, 5, "FSUBR", st0_sti),
    regs(0xD8, 6, "FDIV", st0_sti), regs(0xD8, 7, "FDIVR", st0_sti),

    mem(0xD9, 0, "FLD", dword),    mem(0xD9, 2, "FST", dword),     mem(0xD9, 3, "FSTP", dword),
    mem(0xD9, 4, "FLDENV", memory), mem(0xD9, 5, "FLDCW", word),   mem(0xD9, 6, "FNSTENV", memory),
    mem(0xD9, 7, "FNSTCW", word),
    regs(0xD9, 0, "FLD", sti),     regs(0xD9, 1, "FXCH", sti),
    exact(0xD9, 0xD0, "FNOP"),
    exact(0xD9, 0xE0, "FCHS"),     exact(0xD9, 0xE1, "FABS"),      exact(0xD9, 0xE4, "FTST"),
    exact(0xD9, 0xE5, "FXAM"),     exact(0xD9, 0xE8, "FLD1"),      exact(0xD9, 0xE9, "FLDL2T"),
    exact(0xD9, 0xEA, "FLDL2E"),   exact(0xD9, 0xEB, "FLDPI"),     exact(0xD9, 0xEC, "FLDLG2"),
    exact(0xD9, 0xED, "FLDLN2"),   exact(0xD9, 0xEE, "FLDZ"),
    exact(0xD9, 0xF0, "F2XM1"),    exact(0xD9, 0xF1, "FYL2X"),     exact(0xD9, 0xF2, "FPTAN"),
    exact(0xD9, 0xF3, "FPATAN"),   exact(0xD9, 0xF4, "FXTRACT"),   exact(0xD9, 0xF5, "FPREM1"),
    exact(0xD9, 0xF6, "FDECSTP"),  exact(0xD9, 0xF7, "FINCSTP"),   exact(0xD9, 0xF8, "FPREM"),
    exact(0xD9, 0xF9, "FYL2XP1"),  exact(0xD9, 0xFA, "FSQRT"),     exact(0xD9, 0xFB, "FSINCOS"),
    exact(0xD9, 0xFC, "FRNDINT"),  exact(0xD9, 0xFD, "FSCALE"),    exact(0xD9, 0xFE, "FSIN"),
    exact(0xD9, 0xFF, "FCOS"),

    mem(0xDA, 0, "FIADD", dword),  mem(0xDA, 1, "FIMUL", dword),   mem(0xDA, 2, "FICOM", dword),
    mem(0xDA, 3, "FICOMP", dword), mem(0xDA, 4, "FISUB", dword),   mem(0xDA, 5, "FISUBR", dword),
    mem(0xDA, 6, "FIDIV", dword),  mem(0xDA, 7, "FIDIVR", dword),
    exact(0xDA, 0xE9, "FUCOMPP"),

    mem(0xDB, 0, "FILD", dword),   mem(0xDB, 2, "FIST", dword),    mem(0xDB, 3, "FISTP", dword),
    mem(0xDB, 5, "FLD", tword),    mem(0xDB, 7, "FSTP", tword),
    exact(0xDB, 0xE0, "FNENI"),    exact(0xDB, 0xE1, "FNDISI"),    exact(0xDB, 0xE2, "FNCLEX"),
    exact(0xDB, 0xE3, "FNINIT"),   exact(0xDB, 0xE4, "FSETPM"),

    mem(0xDC, 0, "FADD", qword),   mem(0xDC, 1, "FMUL", qword),    mem(0xDC, 2, "FCOM", qword),
    mem(0xDC, 3, "FCOMP", qword),  mem(0xDC, 4, "FSUB", qword),    mem(0xDC, 5, "FSUBR", qword),
    mem(0xDC, 6, "FDIV", qword),   mem(0xDC, 7, "FDIVR", qword),
    // With ST(i) as the destination, reg 4-7 swap: DC E0+i is FSUBR, DC E8+i FSUB.
    regs(0xDC, 0, "FADD", sti_st0),  regs(0xDC, 1, "FMUL", sti_st0),
    regs(0xDC, 4, "FSUBR", sti_st0), regs(0xDC, 5, "FSUB", sti_st0),
    regs(0xDC, 6, "FDIVR", sti_st0), regs(0xDC, 7, "FDIV", sti_st0),

    mem(0xDD, 0, "FLD", qword),    mem(0xDD, 2, "FST", qword),     mem(0xDD, 3, "FSTP", qword),
    mem(0xDD, 4, "FRSTOR", memory), mem(0xDD, 6, "FNSAVE", memory), mem(0xDD, 7, "FNSTSW", word),
    regs(0xDD, 0, "FFREE", sti),   regs(0xDD, 2, "FST", sti),      regs(0xDD, 3, "FSTP", sti),
    regs(0xDD, 4, "FUCOM", sti),   regs(0xDD, 5, "FUCOMP", sti),

    mem(0xDE, 0, "FIADD", word),   mem(0xDE, 1, "FIMUL", word),    mem(0xDE, 2, "FICOM", word),
    mem(0xDE, 3, "FICOMP", word),  mem(0xDE, 4, "FISUB", word),    mem(0xDE, 5, "FISUBR", word),
    mem(0xDE, 6, "FIDIV", word),   mem(0xDE, 7, "FIDIVR", word),
    regs(0xDE, 0, "FADDP", sti_st0),  regs(0xDE, 1, "FMULP", sti_st0),
    exact(0xDE, 0xD9, "FCOMPP"),
    regs(0xDE, 4, "FSUBRP", sti_st0), regs(0xDE, 5, "FSUBP", sti_st0),
    regs(0xDE, 6, "FDIVRP", sti_st0), regs(0xDE, 7, "FDIVP", sti_st0),

    mem(0xDF, 0, "FILD", word),    mem(0xDF, 2, "FIST", word),     mem(0xDF, 3, "FISTP", word),
    mem(0xDF, 4, "FBLD", tword),   mem(0xDF, 5, "FILD", qword),    mem(0xDF, 6, "FBSTP", tword),
    mem(0xDF, 7, "FISTP", qword),
    exact(0xDF, 0xE0, "FNSTSW", ax),
};
// clang-format on

}  // namespace

// Finds the row for an opcode and its ModRM byte, or nullptr when the table has none, as for D9
// E2: FCHS and FABS share its reg field 4 but are exact rows. The result points into the constant
// table, so it stays valid for the whole run and the caller must not free it.
const X87Form* x87_form(std::uint8_t opcode, std::uint8_t modrm)
{
    // Mod 3 names a register; the other three mod values address memory. The same reg can mean
    // different instructions on each side: D9 with reg 1 is FXCH for registers and has no row for
    // memory.
    const bool register_form = (modrm >> 6) == 3;
    const unsigned reg = (modrm >> 3) & 7;
    const X87Form* by_reg = nullptr;
    for (const X87Form& form : forms) {
        if (form.opcode != opcode || form.register_form != register_form)
            continue;
        // An exact row wins at once, wherever it stands in the table. Rows holding -1 can't match
        // here, as modrm is 0 to 255.
        if (form.modrm == modrm)
            return &form;
        // Only remembered, not returned, because an exact row for the same byte may still follow.
        // Were two rows to share opcode, kind and reg, the later would be taken.
        if (form.modrm < 0 && form.reg == reg)
            by_reg = &form;
    }
    return by_reg;
}

}  // namespace x86
