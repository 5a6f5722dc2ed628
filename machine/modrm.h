// Operand decoding shared by every instruction with a register-or-memory operand:
// the ModRM byte, the 24 address forms, and width-generic access to registers,
// memory and immediates.
#pragma once

#include <cstdint>
#include <type_traits>

#include "machine/cpu_state.h"
#include "machine/memory.h"

// Operand widths: every family that exists in a byte and a word form is one
// template instantiated with one of these.
using Byte = std::uint8_t;
using Word = std::uint16_t;

template <class T>
concept OperandWidth = std::is_same_v<T, Byte> || std::is_same_v<T, Word>;

template <OperandWidth T>
constexpr unsigned width_bits = sizeof(T) * 8;

// Register field values in Intel's encoding order, for the opcode map.
namespace reg {
enum : unsigned { AX, CX, DX, BX, SP, BP, SI, DI };
enum : unsigned { AL, CL, DL, BL, AH, CH, DH, BH };
}  // namespace reg
namespace sreg {
enum : unsigned { ES, CS, SS, DS };
}  // namespace sreg

// The register that an encoded field names, in the width of the operation.
template <OperandWidth T>
inline T& register_at(unsigned field)
{
    if constexpr (std::is_same_v<T, Byte>)
        return *byte_registers[field];
    else
        return *word_registers[field];
}

template <OperandWidth T>
inline T read_operand(std::uint32_t linear)
{
    if constexpr (std::is_same_v<T, Byte>)
        return read_byte(linear);
    else
        return read_word(linear);
}

template <OperandWidth T>
inline void write_operand(std::uint32_t linear, T value)
{
    if constexpr (std::is_same_v<T, Byte>)
        write_byte(linear, value);
    else
        write_word(linear, value);
}

// Two instruction bytes, low byte first.
inline Word fetch_next_word()
{
    const Word low = fetch_next_byte();
    return static_cast<Word>(low | (fetch_next_byte() << 8));
}

template <OperandWidth T>
inline T fetch_immediate()
{
    if constexpr (std::is_same_v<T, Byte>)
        return fetch_next_byte();
    else
        return fetch_next_word();
}

// Moves IP onto the next instruction. Handlers call it as soon as the last byte is
// fetched and before they store results: a store through the register tables may alias
// the state, and IP then stays one update per instruction on the hot path.
inline void pass_instruction() { ++cpu.IP; }

struct ModRM {
    std::uint8_t mod, reg, rm;
};

inline ModRM split_modrm(std::uint8_t byte)
{
    return {static_cast<std::uint8_t>(byte >> 6), static_cast<std::uint8_t>((byte >> 3) & 7),
            static_cast<std::uint8_t>(byte & 7)};
}

inline ModRM fetch_modrm() { return split_modrm(fetch_next_byte()); }

// Offsets are plain unsigned sums, never reduced to 16 bits: BX = 0xFFFF with
// SI = 2 reaches segment * 16 + 0x10001. Only the linear address wraps, at 1 MB.
inline std::uint32_t at(std::uint16_t segment, std::uint32_t offset)
{
    return linear_address(segment, offset);
}

[[gnu::always_inline]] inline std::uint32_t address_mod0(unsigned rm)
{
    switch (rm) {
    case 0: return at(cpu.DS, std::uint32_t{cpu.BX} + cpu.SI);
    case 1: return at(cpu.DS, std::uint32_t{cpu.BX} + cpu.DI);
    case 2: return at(cpu.SS, std::uint32_t{cpu.BP} + cpu.SI);
    case 3: return at(cpu.SS, std::uint32_t{cpu.BP} + cpu.DI);
    case 4: return at(cpu.DS, cpu.SI);
    case 5: return at(cpu.DS, cpu.DI);
    case 6: return at(cpu.DS, fetch_next_word());
    default: return at(cpu.DS, cpu.BX);
    }
}

// The mod 1 and mod 2 forms: base and index plus an unsigned displacement.
[[gnu::always_inline]] inline std::uint32_t displaced_address(unsigned rm, std::uint32_t disp)
{
    switch (rm) {
    case 0: return at(cpu.DS, std::uint32_t{cpu.BX} + cpu.SI + disp);
    case 1: return at(cpu.DS, std::uint32_t{cpu.BX} + cpu.DI + disp);
    case 2: return at(cpu.SS, std::uint32_t{cpu.BP} + cpu.SI + disp);
    case 3: return at(cpu.SS, std::uint32_t{cpu.BP} + cpu.DI + disp);
    case 4: return at(cpu.DS, cpu.SI + disp);
    case 5: return at(cpu.DS, cpu.DI + disp);
    case 6: return at(cpu.SS, cpu.BP + disp);
    default: return at(cpu.DS, cpu.BX + disp);
    }
}

// disp8 is zero-extended here: 0xFE adds 254.
[[gnu::always_inline]] inline std::uint32_t address_mod1(unsigned rm)
{
    return displaced_address(rm, fetch_next_byte());
}

// disp16 is unsigned as well: 0xFEC0 adds 65,216.
[[gnu::always_inline]] inline std::uint32_t address_mod2(unsigned rm)
{
    return displaced_address(rm, fetch_next_word());
}

// The r/m operand: where it lives and the value loaded from there before the operation.
// The load happens for every ModRM instruction, also for those that only store.
template <OperandWidth T>
struct RmOperand {
    bool in_memory;
    std::uint8_t rm;
    std::uint32_t effective_address;
    T value;
};

template <OperandWidth T>
[[gnu::always_inline]] inline RmOperand<T> load_rm(const ModRM& m)
{
    std::uint32_t address;
    switch (m.mod) {
    case 0: address = address_mod0(m.rm); break;
    case 1: address = address_mod1(m.rm); break;
    case 2: address = address_mod2(m.rm); break;
    default: return {false, m.rm, 0, register_at<T>(m.rm)};
    }
    return {true, m.rm, address, read_operand<T>(address)};
}

template <OperandWidth T>
inline void store_rm(const RmOperand<T>& operand, T value)
{
    if (operand.in_memory)
        write_operand<T>(operand.effective_address, value);
    else
        register_at<T>(operand.rm) = value;
}
