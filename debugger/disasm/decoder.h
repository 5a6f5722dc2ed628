// Decoding one instruction of the listing into a small description: the bytes it spans
// and the operand values read from them. Formatting is separate (instruction_text.h),
// so the listing, "n" and the tests measure instructions with the same code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// How the bytes after an opcode are laid out and printed, chosen from the opcode's
// template by its placeholder.
enum class Shape : std::uint8_t {
    short_branch,    // "*": 8-bit relative target
    near_branch,     // "+": 16-bit relative target
    word_immediate,  // "#"
    byte_immediate,  // "@"
    group_1,         // "~1": 80, 81
    group_1_signed,  // "-1": 83, the 8-bit immediate shown with its sign
    group_2,         // "~2": rotates and shifts
    group_3,         // "~3": F6, F7
    group_4,         // "~4": FE
    group_5,         // "~5": FF
    reg_rm_word,     // "w"
    segment_rm,      // "s"
    rm_segment,      // "g"
    rm_reg_word,     // "m"
    reg_rm_byte,     // "b"
    rm_reg_byte,     // "p"
    plain,           // no placeholder, or "?": printed as it stands
};

// The first shape whose test the template passes, in a fixed order.
Shape template_shape(const char* opcode_template);

// The placeholder character of a shape that has one inside its template; 0 for the plain
// shape and the groups, which have none.
char shape_placeholder(Shape shape);

constexpr bool is_group(Shape shape) { return shape >= Shape::group_1 && shape <= Shape::group_5; }
// The groups and the ModRM shapes read a ModRM byte after the opcode.
constexpr bool has_modrm(Shape shape) { return shape >= Shape::group_1 && shape <= Shape::rm_reg_byte; }

// The longest instruction: a group opcode with ModRM, 16-bit displacement and immediate.
constexpr std::size_t MAX_INSTRUCTION_LENGTH = 6;

struct DecodedInstruction {
    std::uint16_t offset = 0;  // of the opcode
    std::uint8_t length = 0;   // bytes read, the opcode included
    std::array<std::uint8_t, MAX_INSTRUCTION_LENGTH> bytes{};  // stream order, opcode first
    Shape shape = Shape::plain;
    // ModRM shapes and groups: r/m names memory (and a displacement was read) or a register.
    bool memory_operand = false;
    std::uint8_t displacement_size = 0;  // bytes: 0, 1 or 2
    std::uint16_t displacement = 0;
    // Immediate, port, count or branch displacement, as stored.
    std::uint8_t immediate_size = 0;
    std::uint16_t immediate = 0;
    std::uint16_t target = 0;  // branch shapes, already relative to the next instruction

    std::uint8_t opcode() const { return bytes[0]; }
    std::uint8_t modrm() const { return bytes[1]; }
    unsigned mod() const { return modrm() >> 6; }
    unsigned reg() const { return (modrm() >> 3) & 7; }
    unsigned rm() const { return modrm() & 7; }
    std::uint16_t next_offset() const { return static_cast<std::uint16_t>(offset + length); }
};

// The operation a group opcode's reg field selects, from group_mnemonics.
const char* group_operation(const DecodedInstruction& instruction);

// Reads the instruction at segment:offset from guest memory, without side effects. The
// offset of each further byte wraps within the segment, past 0xFFFF to 0x0000.
DecodedInstruction decode_instruction(std::uint16_t segment, std::uint16_t offset);
