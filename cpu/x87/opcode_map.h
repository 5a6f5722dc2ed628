// The x87 opcode map, D8-DF: one row per form, read by the -x decoder (which forms
// exist), the executor (each form's handler) and the disassembler (names and operands).
#pragma once

#include <cstdint>

#include "cpu/x87/forms.h"

// How a row matches the ModRM byte: a memory form by its reg field (mod 0-2), a
// register form by its reg field with any ST(i) in r/m (mod 3), or one exact byte.
enum class X87Match : std::uint8_t { memory, registers, exact };

struct X87Form {
    std::uint8_t opcode;
    X87Match match;
    std::uint8_t field;  // reg field, or the whole ModRM byte for exact rows
    const char* mnemonic;
    X87Operand operand;
    X87Handler handler;
    // Control instructions leave the last instruction and operand pointers alone.
    bool control;
};

// The form that (opcode, modrm) encodes, or null for an invalid encoding.
const X87Form* find_x87_form(std::uint8_t opcode, std::uint8_t modrm);

struct X87Description {
    const char* mnemonic;  // null for an invalid encoding
    X87Operand operand;
};

// For the disassembler: FLD with m32real, FADD with st0_sti, FNINIT with none...
X87Description describe_x87(std::uint8_t opcode, std::uint8_t modrm);

// The operand kind's name: "m32real", "st(i)", "st(0), st(i)", "ax", "" for none...
const char* x87_operand_name(X87Operand operand);
