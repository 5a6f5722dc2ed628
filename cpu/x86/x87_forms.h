// The x87 instructions behind the escape opcodes D8-DF: their names and operand forms, by
// opcode and ModRM. The decoder measures every escape the same way (ModRM and its
// displacement); this table says which of them exist and how they print.
#pragma once

#include <cstdint>

namespace x86 {

// The memory operand's size keyword, or the register operands of a mod-3 form.
enum class X87Operands : std::uint8_t {
    memory,        // a memory operand whose size the instruction implies ("FLDENV [BX]")
    word, dword, qword, tword,
    none,          // "FSIN"
    st0_sti,       // "FADD ST0,ST3"
    sti_st0,       // "FADD ST3,ST0"
    sti,           // "FLD ST3"
    ax,            // "FNSTSW AX"
};

struct X87Form {
    std::uint8_t opcode;   // D8-DF
    bool register_form;    // mod 3
    std::int16_t modrm;    // the whole ModRM byte for a form of its own, else -1
    std::uint8_t reg;      // the ModRM reg field otherwise
    const char* mnemonic;
    X87Operands operands;
};

// The form of an escape opcode and its ModRM byte; null when the Pentium has none, which
// stops the run like an unknown opcode.
const X87Form* x87_form(std::uint8_t opcode, std::uint8_t modrm);

}  // namespace x86
