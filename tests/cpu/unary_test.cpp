// INC/DEC, the FE, D0, F6 and F7 groups.
#include <gtest/gtest.h>

#include "tests/cpu/instruction_table.h"

namespace {

// 40-4F on each register: INC r carries out of bit 3, DEC r borrows into bit 4.
TEST(UnaryTable, IncDecEveryWordRegister)
{
    // The rows are gathered first and run in one call after the loop, so no lambda runs during the
    // iteration that made it.
    std::vector<InstructionRow> rows;
    // The loop counter is both the low three bits of the opcode and the register number handed to
    // word_register_in, so 44 and 4C reach SP.
    for (unsigned r = 0; r < 8; ++r) {
        // Lambdas capture r by value because they outlive the iteration; a reference would dangle
        // by the time the rows run. The cast is needed because narrowing a non-constant unsigned
        // inside braces does not compile. CF and OF are set to 1 beforehand and the expected state
        // does not mention them, so the row asks that INC leaves both as they were.
        rows.push_back({"INC register " + std::to_string(r), {static_cast<std::uint8_t>(0x40 + r)},
                        [r](CpuState& s) { *word_register_in(s, r) = 0x7F0F; s.CF = 1; s.OF = 1; },
                        [r](CpuState& s) {
                            *word_register_in(s, r) = 0x7F10;
                            // PF covers the low byte alone. 7F10 has eight one bits as a whole
                            // word and would give PF=1, but its low byte 10 has one bit and gives
                            // 0. AF is 1 because the low digit F + 1 carries.
                            s.AF = 1; s.ZF = 0; s.SF = 0; s.PF = 0;  // 0x10: one bit
                            // The expected state is written as changes to the prepared one, so IP
                            // moves by the instruction length instead of being set to an address.
                            s.IP += 1;
                        }});
        // DEC uses the same register numbers eight opcodes higher. The starting value 8010 has a
        // low digit of 0, so taking 1 away borrows from bit 4 and sets AF, while bit 15 stays set.
        rows.push_back({"DEC register " + std::to_string(r), {static_cast<std::uint8_t>(0x48 + r)},
                        [r](CpuState& s) { *word_register_in(s, r) = 0x8010; },
                        [r](CpuState& s) {
                            *word_register_in(s, r) = 0x800F;
                            // This value also tells the low byte from the whole word: 800F has
                            // five one bits, which would give PF=0, while 0F alone gives PF=1. SF
                            // follows bit 15.
                            s.AF = 1; s.ZF = 0; s.SF = 1; s.PF = 1;  // 0x0F: four bits
                            s.IP += 1;
                        }});
    }
    // Runs all sixteen rows, eight INC and eight DEC.
    run_rows(rows);
}

// In the FE, D0, F6 and F7 groups bits 5-3 of the ModRM byte choose the operation, so rows sharing
// an opcode differ by that field. F6 C3 is 11 000 011: operation 0, TEST, on register 3, BL. F6 D8
// is 11 011 000: operation 3, NEG, on AL. A ModRM byte with mode 00 and rm 110, such as 06 or 1E,
// is followed by a 16-bit address. Many rows set flags to the opposite of the expected result
// first, so that a flag which is never written shows up as a mismatch.
TEST(UnaryTable, EdgeCases)
{
    // The address that the memory rows reach through DS. The code bytes 34 12 hold the offset low
    // byte first, and word operands are laid out the same way: 00 at m and 80 at m + 1 make 8000.
    const std::uint32_t m = ds_address(0x1234);
    // A row holds a name, the code bytes, a setup, the expected changes and, for memory forms, the
    // bytes before and the bytes changed; an empty last list means that memory is only read or
    // left alone. An empty setup relies on the initial state: DEC AX expects FFFF from an AX that
    // was never set, and INC SP expects FFFF from FFFE. Word MUL splits its product: 8000 x 4 =
    // 20000, so DX=2, AX=0 and CF=OF=1. Word DIV joins DX:AX: with DX=1 and AX=0, 10000 / 2 gives
    // AX=8000 and DX=0.
    run_rows({
        {"40 INC AX with AX=FFFF", {0x40}, [](CpuState& s) { s.AX = 0xFFFF; s.CF = 1; s.OF = 1; s.ZF = 0; s.PF = 0; },
         [](CpuState& s) { s.AX = 0; s.ZF = 1; s.PF = 1; s.AF = 1; s.SF = 0; s.IP += 1; }},
        {"48 DEC AX with AX=0", {0x48}, [](CpuState&) {},
         [](CpuState& s) { s.AX = 0xFFFF; s.SF = 1; s.PF = 1; s.AF = 1; s.ZF = 0; s.IP += 1; }},
        {"44 INC SP with SP=FFFE", {0x44}, [](CpuState&) {},
         [](CpuState& s) { s.SP = 0xFFFF; s.PF = 1; s.ZF = 0; s.SF = 1; s.AF = 0; s.IP += 1; }},
        {"FE C0 INC AL with AX=120F", {0xFE, 0xC0}, [](CpuState& s) { s.AX = 0x120F; },
         [](CpuState& s) { s.AX = 0x1210; s.AF = 1; s.ZF = 0; s.PF = 0; s.SF = 0; s.IP += 2; }},
        {"FE C8 DEC AL with AL=0 keeps CF", {0xFE, 0xC8}, [](CpuState& s) { s.CF = 1; s.OF = 1; },
         [](CpuState& s) { s.AX = 0x00FF; s.AF = 1; s.ZF = 0; s.SF = 1; s.PF = 1; s.IP += 2; }},
        {"FE 06 34 12 INC byte [1234]", {0xFE, 0x06, 0x34, 0x12}, [](CpuState&) {},
         [](CpuState& s) { s.ZF = 0; s.PF = 1; s.SF = 0; s.AF = 0; s.IP += 4; }, {{m, 0x41}}, {{m, 0x42}}},
        {"FE 0E 34 12 DEC byte [1234]", {0xFE, 0x0E, 0x34, 0x12}, [](CpuState&) {},
         [](CpuState& s) { s.ZF = 0; s.PF = 1; s.SF = 0; s.AF = 0; s.IP += 4; }, {{m, 0x42}}, {{m, 0x41}}},
        {"FE D0 reg 2 does nothing", {0xFE, 0xD0}, [](CpuState& s) { s.AX = 0x1234; },
         [](CpuState& s) { s.IP += 2; }},
        {"FE 16 34 12 reg 2 does nothing", {0xFE, 0x16, 0x34, 0x12}, [](CpuState&) {},
         [](CpuState& s) { s.IP += 4; }, {{m, 0x41}}, {}},
        {"FE FF reg 7 does nothing", {0xFE, 0xFF}, [](CpuState& s) { s.BX = 0x1234; },
         [](CpuState& s) { s.IP += 2; }},

        {"D0 E0 SHL AL with AL=81 keeps flags", {0xD0, 0xE0}, [](CpuState& s) { s.AX = 0x0081; s.CF = 0; s.OF = 1; },
         [](CpuState& s) { s.AX = 0x0002; s.IP += 2; }},
        {"D0 E8 SHR AL with AL=81", {0xD0, 0xE8}, [](CpuState& s) { s.AX = 0x0081; },
         [](CpuState& s) { s.AX = 0x0040; s.IP += 2; }},
        {"D0 F8 SAR AL with AL=80 shifts in 0", {0xD0, 0xF8}, [](CpuState& s) { s.AX = 0x0080; },
         [](CpuState& s) { s.AX = 0x0040; s.IP += 2; }},
        {"D0 C0 ROL does nothing", {0xD0, 0xC0}, [](CpuState& s) { s.AX = 0x0081; }, [](CpuState& s) { s.IP += 2; }},
        {"D0 C8 ROR does nothing", {0xD0, 0xC8}, [](CpuState& s) { s.AX = 0x0081; }, [](CpuState& s) { s.IP += 2; }},
        {"D0 D0 RCL does nothing", {0xD0, 0xD0}, [](CpuState& s) { s.AX = 0x0081; s.CF = 1; }, [](CpuState& s) { s.IP += 2; }},
        {"D0 D8 RCR does nothing", {0xD0, 0xD8}, [](CpuState& s) { s.AX = 0x0081; s.CF = 1; }, [](CpuState& s) { s.IP += 2; }},
        {"D0 26 34 12 shifts DH, length 2", {0xD0, 0x26, 0x34, 0x12}, [](CpuState& s) { s.DX = 0x4100; },
         [](CpuState& s) { s.DX = 0x8200; s.IP += 2; }, {{m, 0x55}}, {}},
        {"D0 E4 SHL AH", {0xD0, 0xE4}, [](CpuState& s) { s.AX = 0x4001; },
         [](CpuState& s) { s.AX = 0x8001; s.IP += 2; }},
        {"D0 F0 reg 6 leaves IP on the ModRM byte", {0xD0, 0xF0}, [](CpuState& s) { s.AX = 0x0081; },
         [](CpuState& s) { s.IP += 1; }},

        {"F6 C3 0F TEST BL,0F with BL=F0", {0xF6, 0xC3, 0x0F},
         [](CpuState& s) { s.BX = 0x00F0; s.AF = 1; s.CF = 1; s.OF = 1; s.ZF = 0; s.PF = 0; },
         [](CpuState& s) { s.ZF = 1; s.PF = 1; s.CF = 0; s.OF = 0; s.SF = 0; s.IP += 3; }},
        {"F7 06 34 12 00 80 TEST word [1234],8000", {0xF7, 0x06, 0x34, 0x12, 0x00, 0x80},
         [](CpuState&) {}, [](CpuState& s) { s.ZF = 0; s.SF = 1; s.PF = 1; s.IP += 6; },
         {{m, 0x00}, {m + 1, 0x80}}, {}},
        {"F6 D8 NEG AL with AL=0", {0xF6, 0xD8}, [](CpuState& s) { s.CF = 1; s.ZF = 0; s.AF = 1; },
         [](CpuState& s) { s.CF = 0; s.ZF = 1; s.AF = 0; s.PF = 1; s.SF = 0; s.IP += 2; }},
        {"F6 D8 NEG AL with AL=1", {0xF6, 0xD8}, [](CpuState& s) { s.AX = 1; },
         [](CpuState& s) { s.AX = 0x00FF; s.CF = 1; s.AF = 1; s.SF = 1; s.PF = 1; s.ZF = 0; s.IP += 2; }},
        {"F6 1E 34 12 NEG byte [1234]", {0xF6, 0x1E, 0x34, 0x12}, [](CpuState& s) { s.OF = 1; },
         [](CpuState& s) { s.CF = 1; s.AF = 0; s.SF = 1; s.PF = 1; s.ZF = 0; s.IP += 4; }, {{m, 0x10}}, {{m, 0xF0}}},
        {"F7 D8 NEG AX with AX=8000", {0xF7, 0xD8}, [](CpuState& s) { s.AX = 0x8000; s.OF = 1; },
         [](CpuState& s) { s.AX = 0x8000; s.CF = 1; s.SF = 1; s.PF = 1; s.ZF = 0; s.AF = 0; s.IP += 2; }},
        {"F6 D4 NOT AH", {0xF6, 0xD4}, [](CpuState& s) { s.AX = 0x0F12; }, [](CpuState& s) { s.AX = 0xF012; s.IP += 2; }},
        {"F7 D0 NOT AX", {0xF7, 0xD0}, [](CpuState& s) { s.AX = 0x00FF; }, [](CpuState& s) { s.AX = 0xFF00; s.IP += 2; }},
        {"F7 16 34 12 NOT word [1234]", {0xF7, 0x16, 0x34, 0x12}, [](CpuState&) {},
         [](CpuState& s) { s.IP += 4; }, {{m, 0x0F}, {m + 1, 0xF0}}, {{m, 0xF0}, {m + 1, 0x0F}}},

        {"F6 E3 MUL BL: all of AX", {0xF6, 0xE3}, [](CpuState& s) { s.AX = 0x0102; s.BX = 3; },
         [](CpuState& s) { s.AX = 0x0306; s.IP += 2; }},
        {"F6 EB IMUL BL: the same unsigned product", {0xF6, 0xEB}, [](CpuState& s) { s.AX = 0x00FF; s.BX = 0x00FF; s.DX = 7; },
         [](CpuState& s) { s.AX = 0xFE01; s.IP += 2; }},
        {"F6 26 34 12 MUL with a memory form uses DH", {0xF6, 0x26, 0x34, 0x12},
         [](CpuState& s) { s.AX = 5; s.DX = 0x0300; }, [](CpuState& s) { s.AX = 15; s.IP += 4; }, {{m, 0x77}}, {}},
        {"F6 F3 DIV BL", {0xF6, 0xF3}, [](CpuState& s) { s.AX = 0x0107; s.BX = 2; },
         [](CpuState& s) { s.AX = 0x0083; s.IP += 2; }},
        {"F6 FB IDIV BL: unsigned, like DIV", {0xF6, 0xFB}, [](CpuState& s) { s.AX = 0xFFFE; s.BX = 2; },
         [](CpuState& s) { s.AX = 0x7FFF; s.IP += 2; }},
        {"F7 E3 MUL BX with a high word", {0xF7, 0xE3}, [](CpuState& s) { s.AX = 0x8000; s.BX = 4; },
         [](CpuState& s) { s.AX = 0; s.DX = 2; s.CF = 1; s.OF = 1; s.IP += 2; }},
        {"F7 E3 MUL BX without a high word", {0xF7, 0xE3}, [](CpuState& s) { s.AX = 3; s.BX = 5; s.CF = 1; s.OF = 1; s.DX = 9; },
         [](CpuState& s) { s.AX = 15; s.DX = 0; s.CF = 0; s.OF = 0; s.IP += 2; }},
        {"F7 26 34 12 MUL word [1234]", {0xF7, 0x26, 0x34, 0x12}, [](CpuState& s) { s.AX = 0x1000; },
         [](CpuState& s) { s.AX = 0; s.DX = 0x0010; s.CF = 1; s.OF = 1; s.IP += 4; }, {{m, 0x00}, {m + 1, 0x01}}, {}},
        {"F7 EB IMUL BX keeps DX", {0xF7, 0xEB}, [](CpuState& s) { s.AX = 0xFFFF; s.BX = 2; s.DX = 0x1234; },
         [](CpuState& s) { s.AX = 0xFFFE; s.IP += 2; }},
        // 63999 x 65535 does not fit an int: the product is taken in 32 bits unsigned.
        {"F7 EB IMUL BX of two large words", {0xF7, 0xEB}, [](CpuState& s) { s.AX = 0xF9FF; s.BX = 0xFFFF; },
         [](CpuState& s) { s.AX = 0x0601; s.IP += 2; }},
        {"F7 F3 DIV BX with DX=1", {0xF7, 0xF3}, [](CpuState& s) { s.DX = 1; s.BX = 2; },
         [](CpuState& s) { s.AX = 0x8000; s.DX = 0; s.IP += 2; }},
        {"F7 F3 DIV BX: a quotient that does not fit is cut", {0xF7, 0xF3}, [](CpuState& s) { s.DX = 2; s.BX = 1; },
         [](CpuState& s) { s.AX = 0; s.DX = 0; s.IP += 2; }},
        {"F7 F3 DIV BX with a remainder", {0xF7, 0xF3}, [](CpuState& s) { s.AX = 7; s.BX = 2; },
         [](CpuState& s) { s.AX = 3; s.DX = 1; s.IP += 2; }},
        {"F7 36 34 12 DIV word [1234]", {0xF7, 0x36, 0x34, 0x12}, [](CpuState& s) { s.AX = 100; },
         [](CpuState& s) { s.AX = 14; s.DX = 2; s.IP += 4; }, {{m, 7}, {m + 1, 0}}, {}},
        {"F7 FB IDIV BX: AX alone, unsigned", {0xF7, 0xFB}, [](CpuState& s) { s.AX = 0xFFFE; s.BX = 2; s.DX = 0x1234; },
         [](CpuState& s) { s.AX = 0x7FFF; s.IP += 2; }},
        {"F7 3E 34 12 IDIV uses word register rm 6 (SI)", {0xF7, 0x3E, 0x34, 0x12},
         [](CpuState& s) { s.AX = 100; s.SI = 10; s.DX = 5; }, [](CpuState& s) { s.AX = 10; s.IP += 4; },
         {{m, 3}, {m + 1, 0}}, {}},

        {"F6 C8 reg 1 leaves IP on the ModRM byte", {0xF6, 0xC8}, [](CpuState& s) { s.AX = 0x1234; },
         [](CpuState& s) { s.IP += 1; }},
        {"F6 4E 05 reg 1 leaves IP on the displacement", {0xF6, 0x4E, 0x05}, [](CpuState&) {},
         [](CpuState& s) { s.IP += 2; }},
        {"F7 0E 34 12 reg 1 leaves IP on the last displacement byte", {0xF7, 0x0E, 0x34, 0x12}, [](CpuState&) {},
         [](CpuState& s) { s.IP += 3; }},
    });
}

}  // namespace
