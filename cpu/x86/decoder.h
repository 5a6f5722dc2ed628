// Decoding one real-mode Pentium instruction from its bytes: prefixes, opcode, ModRM and
// the effective-address form, immediates and the description row. The executor, the
// disassembler and "n" all measure instructions with this one decoder.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "cpu/x86/opcode_row.h"

struct X87Form;  // cpu/x87/opcode_map.h

namespace x86 {

// Reads byte k of the instruction (k = 0 is its first prefix or opcode byte).
using ByteSource = std::function<std::uint8_t(unsigned k)>;

// A longer instruction faults on every CPU since the 386.
constexpr unsigned MAX_LENGTH = 15;

constexpr std::uint8_t NO_REGISTER = 0xFF;

enum class Rep : std::uint8_t { none, repne, rep };  // F2, F3

struct Prefixes {
    bool operand_size = false;     // 66
    bool address_size = false;     // 67
    bool lock = false;             // F0
    Rep rep = Rep::none;           // the last of F2 and F3 counts
    bool has_segment = false;
    Segment segment = Segment::DS; // the last segment override counts
    std::uint8_t count = 0;        // prefix bytes, repeats included
};

// A memory operand: base + index * scale + displacement, in the effective segment.
struct EffectiveAddress {
    std::uint8_t address_size = 16;
    // Register numbers in encoding order (AX/EAX = 0 ... DI/EDI = 7), or NO_REGISTER. With
    // 16-bit addresses the base is BX, BP, SI or DI and the index SI or DI.
    std::uint8_t base = NO_REGISTER;
    std::uint8_t index = NO_REGISTER;
    std::uint8_t scale = 1;
    bool has_sib = false;
    std::uint8_t sib = 0;
    std::uint8_t displacement_size = 0;  // bytes: 0, 1, 2 or 4
    std::int32_t displacement = 0;       // sign-extended
    Segment default_segment = Segment::DS;  // SS when the base is BP, EBP or ESP
    Segment segment = Segment::DS;          // after the override, if any
};

struct Immediate {
    std::uint8_t size = 0;    // bytes: 0, 1, 2 or 4
    std::uint32_t value = 0;  // as stored, zero-extended

    std::int32_t signed_value() const
    {
        switch (size) {
        case 1: return static_cast<std::int8_t>(value);
        case 2: return static_cast<std::int16_t>(value);
        default: return static_cast<std::int32_t>(value);
        }
    }
};

struct X86Instruction {
    // False for an encoding the CPU rejects: an undefined opcode or group entry, a register
    // where memory is required, a segment register that does not exist or CS as a MOV
    // destination, LOCK on an instruction that cannot take it, more than MAX_LENGTH bytes.
    bool valid = false;
    bool too_long = false;
    std::uint8_t length = 0;
    std::array<std::uint8_t, MAX_LENGTH> bytes{};

    Prefixes prefixes;
    std::uint16_t opcode = 0;         // one byte, or 0x0F00 | the second byte
    // The first byte after the prefixes: 0F for two-byte opcodes; 0 when fifteen prefixes
    // leave no room for an opcode.
    std::uint8_t counted_opcode = 0;
    // The opcode's row; for a group opcode, the entry its reg field selects with the operands
    // of the opcode's row filled in where the entry names none.
    OpcodeRow entry;
    const X87Form* x87 = nullptr;     // escape opcodes with an x87 form

    bool has_modrm = false;
    std::uint8_t modrm = 0;
    bool memory_operand = false;  // r/m (or a direct offset, Ob Ov) names memory
    EffectiveAddress address;

    Immediate immediate;   // the first: Ib Iw Iz, a branch displacement, ENTER's size, a far offset
    Immediate immediate2;  // ENTER's nesting level, the segment of a far pointer
    std::uint32_t branch_target = 0;  // Jb Jz: the next offset plus the displacement, in operand size

    std::uint8_t operand_size = 16;  // 8, 16 or 32
    std::uint8_t address_size = 16;  // 16 or 32

    unsigned mod() const { return modrm >> 6; }
    unsigned reg() const { return (modrm >> 3) & 7; }
    unsigned rm() const { return modrm & 7; }
};

// Decodes the instruction whose first byte fetch(0) returns. offset is where it starts
// within CS; it only serves the branch target. Never fails: an invalid encoding comes back
// with valid false and the length its ModRM and immediates would give it.
X86Instruction decode_x86(const ByteSource& fetch, std::uint32_t offset = 0);

}  // namespace x86
