// The group opcodes: eight operations each, selected by the ModRM reg field. An entry
// without operands takes those of its opcode's row; the others name their own. A group
// row's opcode field holds its reg value; the decoder puts the opcode's own there.
#include "cpu/x86/opcode_maps.h"

namespace x86 {
namespace {
using enum Operand;
using F = Family;

constexpr OpcodeRow undefined = row(0, "??", F::invalid);

// clang-format off
constexpr OpcodeRow groups[][8] = {
    /* g1: 80-83 */ {
        row(0, "ADD", F::alu, Alu::add),  row(1, "OR", F::alu, Alu::or_),
        row(2, "ADC", F::alu, Alu::adc),  row(3, "SBB", F::alu, Alu::sbb),
        row(4, "AND", F::alu, Alu::and_), row(5, "SUB", F::alu, Alu::sub),
        row(6, "XOR", F::alu, Alu::xor_), row(7, "CMP", F::alu, Alu::cmp)},
    /* g1a: 8F */ {
        row(0, "POP", Ev, F::pop), undefined, undefined, undefined, undefined, undefined, undefined, undefined},
    /* g2: C0, C1, D0-D3. reg 6 shifts like SHL on every Intel CPU. */ {
        row(0, "ROL", F::shift, Shift::rol), row(1, "ROR", F::shift, Shift::ror),
        row(2, "RCL", F::shift, Shift::rcl), row(3, "RCR", F::shift, Shift::rcr),
        row(4, "SHL", F::shift, Shift::shl), row(5, "SHR", F::shift, Shift::shr),
        row(6, "SAL", F::shift, Shift::sal), row(7, "SAR", F::shift, Shift::sar)},
    /* g3b: F6. reg 1 is TEST again. */ {
        row(0, "TEST", Eb, Ib, F::unary, Unary::test), row(1, "TEST", Eb, Ib, F::unary, Unary::test),
        row(2, "NOT", Eb, F::unary, Unary::not_),      row(3, "NEG", Eb, F::unary, Unary::neg),
        row(4, "MUL", Eb, F::unary, Unary::mul),       row(5, "IMUL", Eb, F::unary, Unary::imul),
        row(6, "DIV", Eb, F::unary, Unary::div),       row(7, "IDIV", Eb, F::unary, Unary::idiv)},
    /* g3v: F7 */ {
        row(0, "TEST", Ev, Iz, F::unary, Unary::test), row(1, "TEST", Ev, Iz, F::unary, Unary::test),
        row(2, "NOT", Ev, F::unary, Unary::not_),      row(3, "NEG", Ev, F::unary, Unary::neg),
        row(4, "MUL", Ev, F::unary, Unary::mul),       row(5, "IMUL", Ev, F::unary, Unary::imul),
        row(6, "DIV", Ev, F::unary, Unary::div),       row(7, "IDIV", Ev, F::unary, Unary::idiv)},
    /* g4: FE */ {
        row(0, "INC", Eb, F::inc_dec, IncDec::inc), row(1, "DEC", Eb, F::inc_dec, IncDec::dec),
        undefined, undefined, undefined, undefined, undefined, undefined},
    /* g5: FF */ {
        row(0, "INC", Ev, F::inc_dec, IncDec::inc), row(1, "DEC", Ev, F::inc_dec, IncDec::dec),
        row(2, "CALL", Ev, F::call),                row(3, "CALL", Mp, F::call),
        row(4, "JMP", Ev, F::jmp),                  row(5, "JMP", Mp, F::jmp),
        row(6, "PUSH", Ev, F::push),                undefined},
    /* g6: 0F 00, protected mode only: SLDT STR LLDT LTR VERR VERW */ {
        undefined, undefined, undefined, undefined, undefined, undefined, undefined, undefined},
    /* g7: 0F 01, the descriptor tables and machine status word (see the two-byte map) */ {
        undefined, undefined, undefined, undefined, undefined, undefined, undefined, undefined},
    /* g8: 0F BA */ {
        undefined, undefined, undefined, undefined,
        row(4, "BT", F::bit_test, BitOp::bt),   row(5, "BTS", F::bit_test, BitOp::bts),
        row(6, "BTR", F::bit_test, BitOp::btr), row(7, "BTC", F::bit_test, BitOp::btc)},
    /* g9: 0F C7 */ {
        undefined, row(1, "CMPXCHG8B", Mq, F::cmpxchg8b), undefined, undefined, undefined, undefined, undefined, undefined},
    /* g11b: C6 */ {
        row(0, "MOV", Eb, Ib, F::mov), undefined, undefined, undefined, undefined, undefined, undefined, undefined},
    /* g11v: C7 */ {
        row(0, "MOV", Ev, Iz, F::mov), undefined, undefined, undefined, undefined, undefined, undefined, undefined},
};
// clang-format on

}  // namespace

const OpcodeRow& group_entry(Group group, unsigned reg) { return groups[static_cast<unsigned>(group)][reg & 7]; }

}  // namespace x86
