/*
 * Decodes one instruction from guest memory. The opcode selects a template, the template's mark
 * selects a shape, and the shape decides which bytes are read next. Each byte fetched is recorded
 * in the description, whose length therefore doubles as the read position. Reads must follow the
 * order of the instruction stream: opcode, ModRM, displacement, immediate.
 */
#include "debugger/disasm/decoder.h"

#include <cstring>

#include "debugger/disasm/disasm_tables.h"
#include "cpu/engine/memory.h"

namespace {

struct ShapeTest {
    const char* mark;
    // When set, shape_placeholder also passes over the entry, since such a mark is the entire
    // template and not a character to replace inside it.
    bool whole_template;  // the template equals the mark, instead of containing it
    Shape shape;
};

// Tried in this order; the first that succeeds decides.
constexpr ShapeTest shape_tests[] = {
    {"*", false, Shape::short_branch},  {"+", false, Shape::near_branch},
    {"#", false, Shape::word_immediate}, {"@", false, Shape::byte_immediate},
    {"~1", true, Shape::group_1},        {"-1", true, Shape::group_1_signed},
    {"~2", true, Shape::group_2},        {"~3", true, Shape::group_3},
    {"~4", true, Shape::group_4},        {"~5", true, Shape::group_5},
    {"w", false, Shape::reg_rm_word},    {"s", false, Shape::segment_rm},
    {"g", false, Shape::rm_segment},     {"m", false, Shape::rm_reg_word},
    {"b", false, Shape::reg_rm_byte},    {"p", false, Shape::rm_reg_byte},
};

// Consumes instruction bytes from guest memory into the description.
class ByteReader {
public:
    ByteReader(std::uint16_t segment, DecodedInstruction& instruction)
        : segment_(segment), instruction_(instruction) {}

    std::uint8_t next()
    {
        const std::uint8_t value = read_byte(linear_address(segment_, instruction_.next_offset()));
        // Storing the byte also moves next_offset() on to the following one. The array has no
        // spare room: a group opcode 81 with a 16-bit displacement takes 1 + 1 + 2 + 2 = 6 bytes,
        // so a shape that reads more needs a larger MAX_INSTRUCTION_LENGTH.
        instruction_.bytes[instruction_.length++] = value;
        return value;
    }

    // size bytes, low byte first.
    std::uint16_t next_value(std::uint8_t size)
    {
        // The bytes 34 12 give 1234. A size of 0 reads nothing and gives 0, so callers need no
        // special case for an absent displacement or immediate.
        std::uint16_t value = 0;
        for (unsigned i = 0; i < size; ++i)
            value = static_cast<std::uint16_t>(value | next() << (8 * i));
        return value;
    }

private:
    std::uint16_t segment_;
    DecodedInstruction& instruction_;
};

void read_immediate(ByteReader& reader, DecodedInstruction& instruction, std::uint8_t size)
{
    instruction.immediate_size = size;
    instruction.immediate = reader.next_value(size);
}

// The ModRM byte and, when r/m is a memory operand, the displacement its name calls for.
void read_modrm(ByteReader& reader, DecodedInstruction& instruction, bool memory_forms)
{
    // The result is not needed here: the byte is now bytes[1], where mod(), reg() and rm() find
    // it.
    reader.next();
    instruction.memory_operand = memory_forms && instruction.mod() != 3;
    if (!instruction.memory_operand)
        return;
    const char* name = modrm_operand_names[instruction.mod()][instruction.rm()];
    // The operand's name carries the size: a lowercase "w" means two bytes, otherwise a "b" means
    // one, and neither means none. Using either letter for anything else in that table would shift
    // every later byte of the instruction.
    instruction.displacement_size = std::strchr(name, 'w') ? 2 : std::strchr(name, 'b') ? 1 : 0;
    instruction.displacement = reader.next_value(instruction.displacement_size);
}

std::uint8_t group_immediate_size(const DecodedInstruction& instruction)
{
    // The size follows the opcode, not the operand: 83 works on a word but stores a single byte.
    // The shifts D0 to D3 and the FE and FF groups end up in the default, having no immediate.
    switch (instruction.opcode()) {
    case 0x80: case 0x83: case 0xC0: case 0xC1: return 1;
    case 0x81: return 2;
    case 0xF6: return instruction.reg() == 0 ? 1 : 0;  // only TEST has an immediate
    case 0xF7: return instruction.reg() == 0 ? 2 : 0;
    default: return 0;
    }
}

// The ModRM byte has to be read first, because both the operation and the immediate's size depend
// on its reg field.
void decode_group(ByteReader& reader, DecodedInstruction& instruction)
{
    // D0 is shown as the interpreter executes it: rm always names a register and no
    // displacement follows, whatever mod says.
    read_modrm(reader, instruction, instruction.opcode() != 0xD0);
    // An undefined operation shows no operands and has no immediate.
    if (std::strcmp(group_operation(instruction), "??") != 0)
        read_immediate(reader, instruction, group_immediate_size(instruction));
}

}  // namespace

Shape template_shape(const char* opcode_template)
{
    // A template with two marks takes the shape listed earlier: with both "#" and "w" it would be
    // a word_immediate, and no ModRM byte would be read.
    for (const ShapeTest& test : shape_tests) {
        const bool passes = test.whole_template ? std::strcmp(opcode_template, test.mark) == 0
                                                : std::strstr(opcode_template, test.mark) != nullptr;
        if (passes)
            return test.shape;
    }
    return Shape::plain;
}

char shape_placeholder(Shape shape)
{
    for (const ShapeTest& test : shape_tests)
        if (test.shape == shape && !test.whole_template)
            return test.mark[0];
    return 0;
}

const char* group_operation(const DecodedInstruction& instruction)
{
    // Only meaningful for a group shape whose ModRM byte has been read; any other shape would
    // silently use the first table too. A ModRM byte of E8 has reg 5 and selects entry 5.
    int group = 0;  // "~1" and "-1" share the first table
    switch (instruction.shape) {
    case Shape::group_2: group = 1; break;
    case Shape::group_3: group = 2; break;
    case Shape::group_4: group = 3; break;
    case Shape::group_5: group = 4; break;
    default: break;
    }
    return group_mnemonics[group][instruction.reg()];
}

DecodedInstruction decode_instruction(std::uint16_t segment, std::uint16_t offset)
{
    DecodedInstruction instruction;
    instruction.offset = offset;
    ByteReader reader(segment, instruction);
    instruction.shape = template_shape(opcode_templates[reader.next()]);

    switch (instruction.shape) {
    case Shape::short_branch:
        read_immediate(reader, instruction, 1);
        // The displacement counts from the next instruction, so it must be read before
        // next_offset() is used. For a two-byte branch at 0100 with displacement FE, that is 0102
        // - 2 = 0100; without the signed cast it would be 0200.
        instruction.target = static_cast<std::uint16_t>(
            instruction.next_offset() + static_cast<std::int8_t>(instruction.immediate));
        break;
    case Shape::near_branch:
        read_immediate(reader, instruction, 2);
        // No sign handling is needed at 16 bits, because the sum is cut to 16 bits: a three-byte
        // branch at 0100 with FFFD gives 0103 + FFFD = 0100.
        instruction.target = static_cast<std::uint16_t>(instruction.next_offset() + instruction.immediate);
        break;
    case Shape::word_immediate: read_immediate(reader, instruction, 2); break;
    case Shape::byte_immediate: read_immediate(reader, instruction, 1); break;
    case Shape::plain: break;
    default:
        // What remains is either a group, which may carry an immediate, or a plain ModRM shape,
        // which ends after its displacement.
        if (is_group(instruction.shape))
            decode_group(reader, instruction);
        else
            read_modrm(reader, instruction, true);
        break;
    }
    return instruction;
}
