/*
 * Finds the form of an escape opcode and runs its handler on the guest's FPU state. The lookup
 * comes first, so an encoding without a form returns before any state changes; a caller that
 * already holds the form skips it.
 */
#include "cpu/x87/execute_x87.h"

#include "cpu/x87/opcode_map.h"

void execute_x87_form(FpuState& fpu, const X87Form& form, std::uint8_t opcode, std::uint8_t modrm,
                      X87Memory& memory, std::uint32_t address, std::uint16_t& ax,
                      std::uint32_t instruction_address, bool operand_32)
{
    // Control forms leave these fields alone, so a stored environment still describes the
    // instruction before them. D9 with ModRM C0 records opcode 0x1C0. Register forms keep the
    // previous operand pointer.
    if (!form.control) {
        fpu.instruction_pointer = instruction_address;
        fpu.last_opcode = static_cast<std::uint16_t>(((opcode & 7u) << 8) | modrm);
        if (modrm < 0xC0)
            fpu.operand_pointer = address;
    }
    X87Context context{fpu, memory, address, modrm, ax, operand_32};
    form.handler(context);
}

X87Result execute_x87(FpuState& fpu, std::uint8_t opcode, std::uint8_t modrm, X87Memory& memory,
                      std::uint32_t address, std::uint16_t& ax, std::uint32_t instruction_address,
                      bool operand_32)
{
    const X87Form* form = find_x87_form(opcode, modrm);
    if (form == nullptr)
        return X87Result::invalid_encoding;
    execute_x87_form(fpu, *form, opcode, modrm, memory, address, ax, instruction_address, operand_32);
    return X87Result::done;
}

FpuState fpu_power_on()
{
    // The braces zero the registers, which fpu_init does not touch.
    FpuState s{};
    fpu_init(s);
    return s;
}
