// The -x machine's escape opcodes D8-DF: the CPU forms the memory operand's address and
// hands the instruction to the x87 unit, which shares the machine's memory and AX.
#include "cpu/engine/unknown.h"
#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"
#include "cpu/x87/execute_x87.h"
#include "cpu/x87/guest_x87_memory.h"

namespace {

using x86::X86Instruction;

GuestX87Memory x87_memory;

// op.imm: the escape opcode in bits 0-7, the ModRM in bits 8-15, the 66 prefix in
// bit 16. Form is the memory
// operand's form, or void for a register form.
template <class Form>
struct Escape {
    static Flow execute(const Op& op, Live& s)
    {
        std::uint32_t address = 0;
        if constexpr (!std::is_void_v<Form>)
            address = Form::locate(op, s).linear;
        Word ax = word_register<reg::AX>(s);
        const auto opcode = static_cast<std::uint8_t>(op.imm), modrm = static_cast<std::uint8_t>(op.imm >> 8);
        const std::uint32_t instruction = wrap_address(segment_base[1] + op.ip);
        const bool operand_32 = (op.imm >> 16) & 1;
        if (execute_x87(x87_unit, opcode, modrm, x87_memory, address, ax, instruction, operand_32) ==
            X87Result::invalid_encoding) {
            unknown_instruction();
            return Flow::stop_here;
        }
        set_word_register<reg::AX>(s, ax);
        return Flow::next;
    }
};

}  // namespace

BlockEnd build_x87(const X86Instruction& insn, Op& op)
{
    if (insn.x87 == nullptr)
        return build_invalid(insn, op);
    op.imm = static_cast<std::uint32_t>(insn.opcode & 0xFF) | (std::uint32_t{insn.modrm} << 8) |
             (insn.prefixes.operand_size ? 1u << 16 : 0u);
    if (!insn.memory_operand) {
        op.fn = handler_of<Escape<void>>;
        return BlockEnd::no;
    }
    op.fn = with_pc_rm<Byte>(insn, op, []<class Form>() -> Handler {
        if constexpr (Form::in_memory)
            return pc_handler<Escape<Form>, Form>();
        else
            return nullptr;
    });
    return op.fn == nullptr ? build_invalid(insn, op) : BlockEnd::no;
}
