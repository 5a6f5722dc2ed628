#include "debugger/byte_map.h"

#include <cstdio>
#include <string_view>

#include "cpu/engine/byte_uses.h"
#include "cpu/engine/memory.h"
#include "cpu/x87/opcode_map.h"
#include "debugger/disasm/x86_text.h"
#include "host/file_replace.h"

namespace {

// Instructions whose memory operand is only stored to (or, LEA, not accessed at all).
bool only_stores(const x86::X86Instruction& instruction)
{
    const std::string_view name =
        instruction.x87 != nullptr ? std::string_view(instruction.x87->mnemonic) : instruction.entry.mnemonic;
    const x86::Operand first = instruction.entry.operands[0];
    const bool memory_first = first == x86::Operand::Eb || first == x86::Operand::Ew || first == x86::Operand::Ev ||
                              first == x86::Operand::Ob || first == x86::Operand::Ov || first == x86::Operand::M;
    if (name.starts_with("LEA"))
        return true;
    if (name.starts_with("FST") || name.starts_with("FIST") || name.starts_with("FNST") || name.starts_with("FBSTP") ||
        name.starts_with("FNSAVE"))
        return true;
    return memory_first && (name.starts_with("MOV") || name.starts_with("POP") || name.starts_with("SET"));
}

unsigned operand_bytes(const x86::X86Instruction& instruction)
{
    if (instruction.x87 != nullptr) {
        switch (instruction.x87->operand) {
        case X87Operand::m32int:
        case X87Operand::m32real: return 4;
        case X87Operand::m64int:
        case X87Operand::m64real: return 8;
        case X87Operand::m80real:
        case X87Operand::m80bcd: return 10;
        default: return 2;
        }
    }
    return instruction.operand_size / 8u;
}

bool in_guest_segment(x86::Segment segment)
{
    return segment == x86::Segment::CS || segment == x86::Segment::DS || segment == x86::Segment::SS;
}

char use_character(std::uint8_t use)
{
    const bool executed = (use & (byte_use::OPCODE | byte_use::OPERAND)) != 0;
    if (executed && (use & byte_use::WRITTEN) != 0)
        return '*';
    if (executed && (use & byte_use::READ) != 0)
        return '+';
    if ((use & byte_use::OPCODE) != 0)
        return 'X';
    if (executed)
        return 'o';
    if ((use & byte_use::WRITTEN) != 0)
        return (use & byte_use::READ) != 0 ? 'W' : 'w';
    if ((use & byte_use::READ) != 0)
        return 'r';
    return '.';
}

}  // namespace

void infer_direct_reads(std::uint16_t segment, std::uint16_t first_offset, std::uint32_t size)
{
    if (!byte_uses)
        return;
    for (std::uint32_t k = 0; k < size; ++k) {
        const auto offset = static_cast<std::uint16_t>(first_offset + k);
        if ((byte_uses[linear_address(segment, offset)] & byte_use::OPCODE) == 0)
            continue;
        const x86::X86Instruction instruction = decode_x86_at(segment, offset);
        const x86::EffectiveAddress& address = instruction.address;
        if (!instruction.valid || !instruction.memory_operand || address.base != x86::NO_REGISTER ||
            address.index != x86::NO_REGISTER || !in_guest_segment(address.segment) || only_stores(instruction))
            continue;
        for (unsigned b = 0; b < operand_bytes(instruction); ++b)
            byte_uses[linear_address(segment, static_cast<std::uint16_t>(address.displacement + b))] |= byte_use::READ;
    }
}

std::string byte_map_text(const std::string& program_name, std::uint16_t segment, std::uint16_t first_offset,
                          std::uint32_t size, std::uint64_t instructions)
{
    char line[96];
    std::snprintf(line, sizeof line, "Carte des octets de %s (%u octets) apres %llu instructions\n",
                  program_name.c_str(), static_cast<unsigned>(size), static_cast<unsigned long long>(instructions));
    std::string text = line;
    text += "X opcode execute, o operande executee, r lu (adresse directe), w ecrit, W lu et ecrit, "
            "* execute et ecrit, + execute et lu, . jamais touche\n";
    for (std::uint32_t k = 0; k < size; k += 16) {
        std::snprintf(line, sizeof line, "%04X ", static_cast<unsigned>(static_cast<std::uint16_t>(first_offset + k)));
        text += line;
        for (std::uint32_t i = k; i < size && i < k + 16; ++i) {
            const std::uint32_t a = linear_address(segment, static_cast<std::uint16_t>(first_offset + i));
            text += use_character(byte_uses ? byte_uses[a] : 0);
        }
        text += '\n';
    }
    return text;
}

void write_byte_map(const std::string& path, const std::string& program_name, std::uint16_t segment,
                    std::uint16_t first_offset, std::uint32_t size, std::uint64_t instructions)
{
    infer_direct_reads(segment, first_offset, size);
    const std::string text = byte_map_text(program_name, segment, first_offset, size, instructions);
    replace_file(path, [&](std::FILE* file) { std::fwrite(text.data(), 1, text.size(), file); });
}
