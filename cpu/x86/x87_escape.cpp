// The -x machine's escape opcodes D8-DF: the CPU forms the memory operand's address and
// hands the instruction to the x87 unit, which shares the machine's memory and AX. The
// form is looked up in the x87 map once, when the block is decoded.
#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"
#include "cpu/x87/execute_x87.h"
#include "cpu/x87/guest_x87_memory.h"

namespace {

using x86::X86Instruction;

GuestX87Memory x87_memory;

// op.imm: the escape opcode in bits 0-7, the ModRM in bits 8-15, the 66 prefix in
// bit 16, the form's number in the x87 map in bits 24-31. Form is the memory operand's
// form, or void for a register form.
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
        execute_x87_form(x87_unit, x87_form_numbered(static_cast<std::uint8_t>(op.imm >> 24)), opcode, modrm,
                         x87_memory, address, ax, instruction, operand_32);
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
             (insn.prefixes.operand_size ? 1u << 16 : 0u) | std::uint32_t{x87_form_number(*insn.x87)} << 24;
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
