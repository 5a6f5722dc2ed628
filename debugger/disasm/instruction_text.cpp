/*
 * Turns a decoded instruction into text from the constant tables, without reading guest memory or
 * keeping state. The shape decides the path: a plain opcode is its template, branches and
 * immediates put hex digits between the template's two halves, and the rest go to group_text or
 * modrm_text. Both of those get the r/m operand from rm_operand, so registers and displacements
 * print alike. Shape and opcode must agree, because the shape tells which placeholder to look for
 * in the opcode's template.
 */
#include "debugger/disasm/instruction_text.h"

#include <cstring>

#include "debugger/disasm/disasm_tables.h"

namespace {

// How a two-operand ModRM instruction prints: which side comes first, and the table for each side.
// The tables differ for segment moves, where reg names a segment register and r/m a word register.
struct ModrmForm {
    bool reg_first;
    const char* const* reg_names;
    const char* const* rm_register_names;  // when mod is 3
};

// The default stands for segment_rm, so any other shape must be filtered out before the call.
ModrmForm modrm_form(Shape shape)
{
    switch (shape) {
    case Shape::rm_reg_byte: return {false, byte_register_names, byte_register_names};
    case Shape::rm_reg_word: return {false, word_register_names, word_register_names};
    case Shape::rm_segment: return {false, segment_register_names, word_register_names};
    case Shape::reg_rm_byte: return {true, byte_register_names, byte_register_names};
    case Shape::reg_rm_word: return {true, word_register_names, word_register_names};
    default: return {true, segment_register_names, word_register_names};  // segment_rm
    }
}

// text with its first mark replaced.
std::string fill(std::string text, char mark, const std::string& replacement)
{
    const std::size_t at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, 1, replacement);
    return text;
}

std::string sized_hex(std::uint16_t value, std::uint8_t size) { return hex_digits(value, 2 * size); }

// r/m: a register from the given table, or the memory operand with its displacement.
std::string rm_operand(const DecodedInstruction& instruction, const char* const* register_names)
{
    if (!instruction.memory_operand)
        return register_names[instruction.rm()];
    // With mod 0 and rm other than 6 the pattern has no mark, so fill returns it unchanged.
    const char mark = instruction.displacement_size == 2 ? 'w' : 'b';
    return fill(modrm_operand_names[instruction.mod()][instruction.rm()], mark,
                sized_hex(instruction.displacement, instruction.displacement_size));
}

// The template's text in front of its placeholder, and behind it.
std::string template_prefix(const DecodedInstruction& instruction)
{
    const std::string pattern = opcode_templates[instruction.opcode()];
    return pattern.substr(0, pattern.find(shape_placeholder(instruction.shape)));
}

std::string template_suffix(const DecodedInstruction& instruction)
{
    const std::string pattern = opcode_templates[instruction.opcode()];
    // The placeholder must be present: npos + 1 is 0, which would return the whole template. For
    // "OUT @,AL" cut at "@", the prefix is "OUT " and the suffix ",AL".
    return pattern.substr(pattern.find(shape_placeholder(instruction.shape)) + 1);
}

// No ModRM template has text behind its placeholder letter.
std::string modrm_text(const DecodedInstruction& instruction)
{
    const ModrmForm form = modrm_form(instruction.shape);
    const std::string reg = form.reg_names[instruction.reg()];
    const std::string rm = rm_operand(instruction, form.rm_register_names);
    return template_prefix(instruction) + (form.reg_first ? reg + "," + rm : rm + "," + reg);
}

std::string shift_count(const DecodedInstruction& instruction)
{
    if (instruction.immediate_size != 0)
        return sized_hex(instruction.immediate, 1);
    // The forms without an immediate byte take the count from the opcode: D2 and D3 shift by CL,
    // the others by 1.
    return instruction.opcode() == 0xD2 || instruction.opcode() == 0xD3 ? "CL" : "1";
}

std::string group_text(const DecodedInstruction& instruction)
{
    const char* operation = group_operation(instruction);
    if (std::strcmp(operation, "??") == 0)
        return operation;
    // Bit 0 of a group opcode is its width: 80, C0, D0, D2, F6 and FE work on bytes.
    const bool byte_sized = (instruction.opcode() & 1) == 0;
    const std::string operand =
        rm_operand(instruction, byte_sized ? byte_register_names : word_register_names);
    const std::string immediate = sized_hex(instruction.immediate, instruction.immediate_size);

    switch (instruction.shape) {
    case Shape::group_1: return std::string(operation) + " " + operand + "," + immediate;
    case Shape::group_1_signed: {
        // The immediate is the byte as stored: FE gives 256 - 254 = 2 and prints "-02", 7F prints
        // "+7F", and 80 prints "-80".
        const bool negative = instruction.immediate >= 0x80;
        const unsigned magnitude = negative ? 256 - instruction.immediate : instruction.immediate;
        return std::string(operation) + " " + operand + "," + (negative ? "-" : "+") + hex_digits(magnitude, 2);
    }
    case Shape::group_2: return std::string(operation) + " " + operand + "," + shift_count(instruction);
    // An entry without "b" leaves the immediate out. "TEST &,b" with operand CL and immediate 05
    // becomes "TEST CL,05".
    default: return fill(fill(operation, 'b', immediate), '&', operand);
    }
}

}  // namespace

std::string hex_digits(unsigned value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    // Fills from the right, so missing digits stay "0" and excess high ones are dropped: 107 hex
    // in four digits is "0107", 1234 hex in two is "34". Zero digits give an empty string.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

std::string instruction_text(const DecodedInstruction& instruction)
{
    switch (instruction.shape) {
    case Shape::plain: return opcode_templates[instruction.opcode()];
    case Shape::short_branch:
    case Shape::near_branch:
        return template_prefix(instruction) + hex_digits(instruction.target, 4) + template_suffix(instruction);
    case Shape::word_immediate:
    case Shape::byte_immediate:
        return template_prefix(instruction) + sized_hex(instruction.immediate, instruction.immediate_size) +
               template_suffix(instruction);
    default: return is_group(instruction.shape) ? group_text(instruction) : modrm_text(instruction);
    }
}
