// The opcode map: one decoder per opcode value, checked at compile time to sit at its
// own index. 151 opcodes are implemented; the other 105 stop with "Instruction INCONNUE".
#include "cpu/engine/instruction_decoder.h"

#include <array>
#include <cstdint>

#include "cpu/subset/alu.h"
#include "cpu/subset/moves.h"
#include "cpu/subset/string_io.h"
#include "cpu/subset/unary.h"
#include "cpu/engine/unknown.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/x86/operation_decoder.h"

namespace {

// IP stays on the opcode, nothing else changes, and the run stops there.
struct UnknownInstruction {
    // Runs only when the guest reaches the instruction, so an unknown byte that is decoded but
    // never executed reports nothing. The result is stop_here and not the leave_after a load of CS
    // gives: that one goes on at the advanced IP, while here IP has to stay on the opcode.
    static Flow execute(const Op&, Live&)
    {
        unknown_instruction();
        return Flow::stop_here;
    }
};

// Decoding an unknown opcode is no error in itself: it succeeds and hands out a handler that stops
// when it is run. The cursor is left just behind the opcode byte, because the length of an
// instruction without a decoder is not known. For one at 0x0200, decode_instruction therefore
// records ip 0x0200 and next_ip 0x0201, whatever operands may follow.
BlockEnd decode_unknown(DecodeCursor&, Op& op)
{
    op.fn = handler_of<UnknownInstruction>;
    // The block ends here because the run cannot go past the handler, and the bytes behind the
    // opcode may be its operands and not the start of an instruction.
    return BlockEnd::yes;
}

// The number is stored beside the decoder only so that the order of the table can be checked;
// decoding uses the decoders array, which drops it.
struct OpcodeEntry {
    unsigned opcode;
    Decoder decoder;
};

// Being constexpr, it lets the whole table be a constant that static_assert can examine. In the
// decoding functions the parameter named op hides this function, so it is of use only in the
// table.
constexpr OpcodeEntry op(unsigned opcode, Decoder decoder) { return {opcode, decoder}; }

// To implement an opcode, replace decode_unknown in its row and keep the row where it is. In the
// arithmetic rows the low bit of the opcode picks the width: 0x28 is SUB on bytes, 0x29 on words.
// The register rows follow the encoding's order, AX CX DX BX SP BP SI DI for words and AL CL DL BL
// AH CH DH BH for bytes. A group row stands for several operations: 0x83 alone serves eight,
// picked by the ModRM reg field. The segment prefixes 26, 2E, 36 and 3E are unknown here, so an
// instruction that begins with one stops the run.
constexpr OpcodeEntry opcode_map[256] = {
    op(0x00, decode_alu_rm_reg<Add, Byte>),
    op(0x01, decode_alu_rm_reg<Add, Word>),
    op(0x02, decode_alu_reg_rm<Add, Byte>),
    op(0x03, decode_alu_reg_rm<Add, Word>),
    op(0x04, decode_alu_acc_imm<Add, Byte>),
    op(0x05, decode_alu_acc_imm<Add, Word>),
    op(0x06, decode_push_segment<sreg::ES>),
    op(0x07, decode_pop_segment<sreg::ES>),
    op(0x08, decode_alu_rm_reg<Or, Byte>),
    op(0x09, decode_alu_rm_reg<Or, Word>),
    op(0x0A, decode_alu_reg_rm<Or, Byte>),
    op(0x0B, decode_alu_reg_rm<Or, Word>),
    op(0x0C, decode_alu_acc_imm<Or, Byte>),
    op(0x0D, decode_alu_acc_imm<Or, Word>),
    op(0x0E, decode_push_segment<sreg::CS>),
    op(0x0F, decode_unknown),
    op(0x10, decode_alu_rm_reg<Adc, Byte>),
    op(0x11, decode_alu_rm_reg<Adc, Word>),
    op(0x12, decode_alu_reg_rm<Adc, Byte>),
    op(0x13, decode_alu_reg_rm<Adc, Word>),
    op(0x14, decode_alu_acc_imm<Adc, Byte>),
    op(0x15, decode_alu_acc_imm<Adc, Word>),
    op(0x16, decode_push_segment<sreg::SS>),
    op(0x17, decode_pop_segment<sreg::SS>),
    op(0x18, decode_alu_rm_reg<Sbb, Byte>),
    op(0x19, decode_alu_rm_reg<Sbb, Word>),
    op(0x1A, decode_alu_reg_rm<Sbb, Byte>),
    op(0x1B, decode_alu_reg_rm<Sbb, Word>),
    op(0x1C, decode_alu_acc_imm<Sbb, Byte>),
    op(0x1D, decode_alu_acc_imm<Sbb, Word>),
    op(0x1E, decode_push_segment<sreg::DS>),
    op(0x1F, decode_pop_segment<sreg::DS>),
    op(0x20, decode_alu_rm_reg<And, Byte>),
    op(0x21, decode_alu_rm_reg<And, Word>),
    op(0x22, decode_alu_reg_rm<And, Byte>),
    op(0x23, decode_alu_reg_rm<And, Word>),
    op(0x24, decode_alu_acc_imm<And, Byte>),
    op(0x25, decode_alu_acc_imm<And, Word>),
    op(0x26, decode_unknown),
    op(0x27, decode_unknown),
    op(0x28, decode_alu_rm_reg<Sub, Byte>),
    op(0x29, decode_alu_rm_reg<Sub, Word>),
    op(0x2A, decode_alu_reg_rm<Sub, Byte>),
    op(0x2B, decode_alu_reg_rm<Sub, Word>),
    op(0x2C, decode_alu_acc_imm<Sub, Byte>),
    op(0x2D, decode_alu_acc_imm<Sub, Word>),
    op(0x2E, decode_unknown),
    op(0x2F, decode_unknown),
    op(0x30, decode_alu_rm_reg<Xor, Byte>),
    op(0x31, decode_alu_rm_reg<Xor, Word>),
    op(0x32, decode_alu_reg_rm<Xor, Byte>),
    op(0x33, decode_alu_reg_rm<Xor, Word>),
    op(0x34, decode_alu_acc_imm<Xor, Byte>),
    op(0x35, decode_alu_acc_imm<Xor, Word>),
    op(0x36, decode_unknown),
    op(0x37, decode_unknown),
    op(0x38, decode_alu_rm_reg<Cmp, Byte>),
    op(0x39, decode_alu_rm_reg<Cmp, Word>),
    op(0x3A, decode_alu_reg_rm<Cmp, Byte>),
    op(0x3B, decode_alu_reg_rm<Cmp, Word>),
    op(0x3C, decode_alu_acc_imm<Cmp, Byte>),
    op(0x3D, decode_alu_acc_imm<Cmp, Word>),
    op(0x3E, decode_unknown),
    op(0x3F, decode_unknown),
    op(0x40, decode_step_register<Step::increment, reg::AX>),
    op(0x41, decode_step_register<Step::increment, reg::CX>),
    op(0x42, decode_step_register<Step::increment, reg::DX>),
    op(0x43, decode_step_register<Step::increment, reg::BX>),
    op(0x44, decode_step_register<Step::increment, reg::SP>),
    op(0x45, decode_step_register<Step::increment, reg::BP>),
    op(0x46, decode_step_register<Step::increment, reg::SI>),
    op(0x47, decode_step_register<Step::increment, reg::DI>),
    op(0x48, decode_step_register<Step::decrement, reg::AX>),
    op(0x49, decode_step_register<Step::decrement, reg::CX>),
    op(0x4A, decode_step_register<Step::decrement, reg::DX>),
    op(0x4B, decode_step_register<Step::decrement, reg::BX>),
    op(0x4C, decode_step_register<Step::decrement, reg::SP>),
    op(0x4D, decode_step_register<Step::decrement, reg::BP>),
    op(0x4E, decode_step_register<Step::decrement, reg::SI>),
    op(0x4F, decode_step_register<Step::decrement, reg::DI>),
    op(0x50, decode_push_register<reg::AX>),
    op(0x51, decode_push_register<reg::CX>),
    op(0x52, decode_push_register<reg::DX>),
    op(0x53, decode_push_register<reg::BX>),
    op(0x54, decode_push_register<reg::SP>),
    op(0x55, decode_push_register<reg::BP>),
    op(0x56, decode_push_register<reg::SI>),
    op(0x57, decode_push_register<reg::DI>),
    op(0x58, decode_pop_register<reg::AX>),
    op(0x59, decode_pop_register<reg::CX>),
    op(0x5A, decode_pop_register<reg::DX>),
    op(0x5B, decode_pop_register<reg::BX>),
    op(0x5C, decode_pop_register<reg::SP>),
    op(0x5D, decode_pop_register<reg::BP>),
    op(0x5E, decode_pop_register<reg::SI>),
    op(0x5F, decode_pop_register<reg::DI>),
    op(0x60, decode_pusha),
    op(0x61, decode_popa),
    op(0x62, decode_unknown),
    op(0x63, decode_unknown),
    op(0x64, decode_unknown),
    op(0x65, decode_unknown),
    op(0x66, decode_unknown),
    op(0x67, decode_unknown),
    op(0x68, decode_push_immediate<Word>),
    op(0x69, decode_unknown),
    op(0x6A, decode_push_immediate<Byte>),
    op(0x6B, decode_unknown),
    op(0x6C, decode_unknown),
    op(0x6D, decode_unknown),
    op(0x6E, decode_outsb),
    op(0x6F, decode_unknown),
    op(0x70, decode_jump_if<Cond::O>),
    op(0x71, decode_jump_if<Cond::NO>),
    op(0x72, decode_jump_if<Cond::B>),
    op(0x73, decode_jump_if<Cond::NB>),
    op(0x74, decode_jump_if<Cond::Z>),
    op(0x75, decode_jump_if<Cond::NZ>),
    op(0x76, decode_jump_if<Cond::BE>),
    op(0x77, decode_jump_if<Cond::NBE>),
    op(0x78, decode_jump_if<Cond::S>),
    op(0x79, decode_jump_if<Cond::NS>),
    op(0x7A, decode_jump_if<Cond::P>),
    op(0x7B, decode_jump_if<Cond::NP>),
    op(0x7C, decode_jump_if<Cond::L>),
    op(0x7D, decode_jump_if<Cond::NL>),
    op(0x7E, decode_jump_if<Cond::LE>),
    op(0x7F, decode_jump_if<Cond::NLE>),
    op(0x80, decode_alu_group<Byte, Immediate::byte>),
    op(0x81, decode_alu_group<Word, Immediate::word>),
    op(0x82, decode_unknown),
    op(0x83, decode_alu_group<Word, Immediate::sign_extended_byte>),
    op(0x84, decode_unknown),
    op(0x85, decode_unknown),
    op(0x86, decode_xchg_rm_reg),
    op(0x87, decode_unknown),
    op(0x88, decode_mov_rm_reg<Byte>),
    op(0x89, decode_mov_rm_reg<Word>),
    op(0x8A, decode_mov_reg_rm<Byte>),
    op(0x8B, decode_mov_reg_rm<Word>),
    op(0x8C, decode_mov_rm_sreg),
    op(0x8D, decode_unknown),
    op(0x8E, decode_mov_sreg_rm),
    op(0x8F, decode_unknown),
    op(0x90, decode_nop),
    op(0x91, decode_unknown),
    op(0x92, decode_unknown),
    op(0x93, decode_unknown),
    op(0x94, decode_unknown),
    op(0x95, decode_unknown),
    op(0x96, decode_unknown),
    op(0x97, decode_unknown),
    op(0x98, decode_unknown),
    op(0x99, decode_unknown),
    op(0x9A, decode_unknown),
    op(0x9B, decode_unknown),
    op(0x9C, decode_unknown),
    op(0x9D, decode_unknown),
    op(0x9E, decode_unknown),
    op(0x9F, decode_unknown),
    op(0xA0, decode_unknown),
    op(0xA1, decode_unknown),
    op(0xA2, decode_unknown),
    op(0xA3, decode_unknown),
    op(0xA4, decode_unknown),
    op(0xA5, decode_unknown),
    op(0xA6, decode_unknown),
    op(0xA7, decode_unknown),
    op(0xA8, decode_unknown),
    op(0xA9, decode_unknown),
    op(0xAA, decode_unknown),
    op(0xAB, decode_stosw),
    op(0xAC, decode_unknown),
    op(0xAD, decode_unknown),
    op(0xAE, decode_unknown),
    op(0xAF, decode_unknown),
    op(0xB0, decode_mov_reg_imm<Byte, reg::AL>),
    op(0xB1, decode_mov_reg_imm<Byte, reg::CL>),
    op(0xB2, decode_mov_reg_imm<Byte, reg::DL>),
    op(0xB3, decode_mov_reg_imm<Byte, reg::BL>),
    op(0xB4, decode_mov_reg_imm<Byte, reg::AH>),
    op(0xB5, decode_mov_reg_imm<Byte, reg::CH>),
    op(0xB6, decode_mov_reg_imm<Byte, reg::DH>),
    op(0xB7, decode_mov_reg_imm<Byte, reg::BH>),
    op(0xB8, decode_mov_reg_imm<Word, reg::AX>),
    op(0xB9, decode_mov_reg_imm<Word, reg::CX>),
    op(0xBA, decode_mov_reg_imm<Word, reg::DX>),
    op(0xBB, decode_mov_reg_imm<Word, reg::BX>),
    op(0xBC, decode_mov_reg_imm<Word, reg::SP>),
    op(0xBD, decode_mov_reg_imm<Word, reg::BP>),
    op(0xBE, decode_mov_reg_imm<Word, reg::SI>),
    op(0xBF, decode_mov_reg_imm<Word, reg::DI>),
    op(0xC0, decode_unknown),
    op(0xC1, decode_unknown),
    op(0xC2, decode_unknown),
    op(0xC3, decode_ret),
    op(0xC4, decode_unknown),
    op(0xC5, decode_unknown),
    op(0xC6, decode_unknown),
    op(0xC7, decode_unknown),
    op(0xC8, decode_unknown),
    op(0xC9, decode_unknown),
    op(0xCA, decode_unknown),
    op(0xCB, decode_unknown),
    op(0xCC, decode_unknown),
    op(0xCD, decode_int_imm),
    op(0xCE, decode_unknown),
    op(0xCF, decode_unknown),
    op(0xD0, decode_shift_group),
    op(0xD1, decode_unknown),
    op(0xD2, decode_unknown),
    op(0xD3, decode_unknown),
    op(0xD4, decode_unknown),
    op(0xD5, decode_unknown),
    op(0xD6, decode_unknown),
    op(0xD7, decode_unknown),
    op(0xD8, decode_unknown),
    op(0xD9, decode_unknown),
    op(0xDA, decode_unknown),
    op(0xDB, decode_unknown),
    op(0xDC, decode_unknown),
    op(0xDD, decode_unknown),
    op(0xDE, decode_unknown),
    op(0xDF, decode_unknown),
    op(0xE0, decode_unknown),
    op(0xE1, decode_unknown),
    op(0xE2, decode_unknown),
    op(0xE3, decode_unknown),
    op(0xE4, decode_in_al_imm),
    op(0xE5, decode_unknown),
    op(0xE6, decode_unknown),
    op(0xE7, decode_unknown),
    op(0xE8, decode_unknown),
    op(0xE9, decode_unknown),
    op(0xEA, decode_unknown),
    op(0xEB, decode_unknown),
    op(0xEC, decode_unknown),
    op(0xED, decode_unknown),
    op(0xEE, decode_out_dx<Byte>),
    op(0xEF, decode_out_dx<Word>),
    op(0xF0, decode_unknown),
    op(0xF1, decode_unknown),
    op(0xF2, decode_unknown),
    op(0xF3, decode_rep),
    op(0xF4, decode_unknown),
    op(0xF5, decode_cmc),
    op(0xF6, decode_unary_group<Byte>),
    op(0xF7, decode_unary_group<Word>),
    op(0xF8, decode_unknown),
    op(0xF9, decode_unknown),
    op(0xFA, decode_set_flag<&CpuState::IF, 0>),
    op(0xFB, decode_set_flag<&CpuState::IF, 1>),
    op(0xFC, decode_set_flag<&CpuState::DF, 0>),
    op(0xFD, decode_set_flag<&CpuState::DF, 1>),
    op(0xFE, decode_step_group),
    op(0xFF, decode_unknown),
};

// Compares each row's number with its index. A row left out moves all later ones up: without 0x62,
// index 0x62 would hold 0x63 and the check fails. A missing last row is caught too, since its
// place is filled with opcode 0 where 255 is expected. A duplicate fails because one of the two
// must sit at a wrong index. Only numbers are compared: a wrong decoder beside a right number
// passes.
constexpr bool every_entry_at_its_opcode()
{
    for (unsigned i = 0; i < 256; ++i)
        if (opcode_map[i].opcode != i)
            return false;
    return true;
}
// A misplaced row would make one opcode run as another, so it breaks the build instead of the
// guest program.
static_assert(every_entry_at_its_opcode(), "the opcode map is out of order");

// Copies the decoder column into an array of plain function pointers, so that a lookup is one
// indexed load. Index i may stand for opcode i only because the assertion above has held.
constexpr std::array<Decoder, 256> decoders_in_opcode_order()
{
    // The entries start as null pointers; the loop covers all 256, so none is left null.
    std::array<Decoder, 256> decoders{};
    for (unsigned i = 0; i < 256; ++i)
        decoders[i] = opcode_map[i].decoder;
    return decoders;
}

// With constinit the array is filled at compile time, or the build fails. It can therefore be used
// even by code that runs during the start-up of other translation units, whatever their order.
constinit const std::array<Decoder, 256> decoders = decoders_in_opcode_order();

}  // namespace

// Decodes one instruction at the cursor, fills op and leaves the cursor on the next one; the
// result tells the caller whether the block ends with it. Take 83 F8 FE at 0x0100: ip becomes
// 0x0100 and opcode 0x83, then the group decoder reads ModRM F8 (a register operand, reg 7, so CMP
// with AX) and extends FE to 0xFFFE. The cursor is then at 0x0103, which becomes next_ip.
BlockEnd decode_instruction(DecodeCursor& c, Op& op)
{
    // The choice comes before any byte is read, so the PC decoder gets the cursor still on the
    // opcode. Its result is returned as it is: the ip, opcode and next_ip set below are not set
    // here for a PC instruction.
    if (machine_kind == MachineKind::pc)
        return decode_pc_instruction(c, op);
    // Taken before the opcode is read, since next() moves the cursor.
    op.ip = c.pos;
    op.opcode = c.next();
    // The table has an entry for every byte value, so the index needs no range check. The decoder
    // must consume exactly the operand bytes of its instruction: a conditional jump computes its
    // target from the cursor, and next_ip is taken from it too. For 74 05 at 0x0100 the cursor
    // ends at 0x0102 and the target is 0x0107.
    const BlockEnd end = decoders[op.opcode](c, op);
    // Known only now, because the length depends on what the decoder read: a ModRM byte, a
    // displacement, an immediate or nothing.
    op.next_ip = c.pos;
    return end;
}
