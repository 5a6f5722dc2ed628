// Operand forms of decoded instructions: registers inside the packed live words, the
// memory address forms, immediates. A form is a type, so each handler is compiled for
// the forms of its operands; what varies within a form (which register, which
// displacement) was extracted into the operation when it was decoded.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "machine/decoded_block.h"
#include "machine/memory.h"

using Byte = std::uint8_t;
using Word = std::uint16_t;
using Dword = std::uint32_t;  // with -x only

template <class T>
concept OperandWidth = std::is_same_v<T, Byte> || std::is_same_v<T, Word> || std::is_same_v<T, Dword>;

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

// Where a register lives in the packed words: AX-BX in lo, SP-DI in hi; AL-BL are the
// low bytes of AX-BX and AH-BH their high bytes.
constexpr std::uint8_t word_register_shift(unsigned field) { return static_cast<std::uint8_t>((field & 3) * 16); }
constexpr bool word_register_is_high(unsigned field) { return field >= 4; }
constexpr std::uint8_t byte_register_shift(unsigned field)
{
    return static_cast<std::uint8_t>((field & 3) * 16 + (field >> 2) * 8);
}

template <unsigned R>
inline Word word_register(const Live& s)
{
    return static_cast<Word>((word_register_is_high(R) ? s.hi : s.lo) >> word_register_shift(R));
}

template <unsigned R>
inline void set_word_register(Live& s, Word v)
{
    std::uint64_t& w = word_register_is_high(R) ? s.hi : s.lo;
    constexpr unsigned shift = word_register_shift(R);
    w = (w & ~(std::uint64_t{0xFFFF} << shift)) | (std::uint64_t{v} << shift);
}

// BX and DI fill the top 16 bits of their packed words: adding a step there is one
// addition, and the carry out of bit 63 is the wrap at 64 KB.
template <unsigned R>
inline void step_top_word_register(Live& s, std::int64_t step)
{
    static_assert(word_register_shift(R) == 48);
    (word_register_is_high(R) ? s.hi : s.lo) += static_cast<std::uint64_t>(step) << 48;
}

inline Byte low_byte_register(const Live& s, unsigned shift) { return static_cast<Byte>(s.lo >> shift); }

// ---- Memory -------------------------------------------------------------------------

// Decoded code was stored into: the blocks it belonged to are retired.
void code_was_written(std::uint32_t linear);

// A doubleword is two words at consecutive linear addresses, each wrapped at 1 MB.
inline Dword read_dword(std::uint32_t linear) { return read_word(linear) | (Dword{read_word(linear + 2)} << 16); }

inline void write_dword(std::uint32_t linear, Dword value)
{
    write_word(linear, static_cast<Word>(value));
    write_word(linear + 2, static_cast<Word>(value >> 16));
}

template <OperandWidth T>
inline T load_guest(std::uint32_t linear)
{
    if constexpr (std::is_same_v<T, Byte>)
        return read_byte(linear);
    else if constexpr (std::is_same_v<T, Word>)
        return read_word(linear);
    else
        return read_dword(linear);
}

template <OperandWidth T>
inline void store_guest(std::uint32_t linear, T value)
{
    if constexpr (std::is_same_v<T, Byte>)
        write_byte(linear, value);
    else if constexpr (std::is_same_v<T, Word>)
        write_word(linear, value);
    else
        write_dword(linear, value);
}

// The nine address forms of the r/m operand. Offsets are plain unsigned sums, never
// reduced to 16 bits: BX = 0xFFFF with SI = 2 reaches segment * 16 + 0x10001. Only the
// linear address wraps, at 1 MB. Displacements were zero-extended when decoded.
enum class Address { bx_si, bx_di, bp_si, bp_di, si, di, bp, bx, direct };

constexpr bool on_stack_segment(Address a) { return a == Address::bp_si || a == Address::bp_di || a == Address::bp; }

template <Address A>
inline std::uint32_t offset_of(const Op& op, const Live& s)
{
    const std::uint32_t bx = static_cast<Word>(s.lo >> 48), bp = static_cast<Word>(s.hi >> 16);
    const std::uint32_t si = static_cast<Word>(s.hi >> 32), di = static_cast<Word>(s.hi >> 48);
    switch (A) {
    case Address::bx_si: return bx + si + op.disp;
    case Address::bx_di: return bx + di + op.disp;
    case Address::bp_si: return bp + si + op.disp;
    case Address::bp_di: return bp + di + op.disp;
    case Address::si: return si + op.disp;
    case Address::di: return di + op.disp;
    case Address::bp: return bp + op.disp;
    case Address::bx: return bx + op.disp;
    case Address::direct: return op.disp;
    }
    return 0;
}

template <Address A>
inline std::uint32_t effective_address(const Op& op, const Live& s)
{
    return linear_address(on_stack_segment(A) ? cpu.SS : cpu.DS, offset_of<A>(op, s));
}

// ---- Operand forms ------------------------------------------------------------------
// Each form locates its operand once, then reads and writes it there.

enum class Field { reg, rm };

template <Field F>
inline unsigned field_shift(const Op& op)
{
    return F == Field::reg ? op.reg : op.rm;
}

// A register named by a field of the operation. Word registers are either all in lo or
// all in hi, which the form fixes, so only the shift is looked up.
template <OperandWidth T, Field F, bool High = false>
struct RegisterOperand {
    using Value = T;
    struct Location {};
    static constexpr bool in_memory = false;
    static Location locate(const Op&, const Live&) { return {}; }
    static T read(Location, const Op& op, const Live& s) { return static_cast<T>((High ? s.hi : s.lo) >> field_shift<F>(op)); }
    static void write(Location, const Op& op, Live& s, T v)
    {
        std::uint64_t& w = High ? s.hi : s.lo;
        const unsigned shift = field_shift<F>(op);
        w = (w & ~(std::uint64_t{static_cast<T>(~T{0})} << shift)) | (std::uint64_t{v} << shift);
    }
};

// The upper halves of EAX..EDI (with -x). The low halves live in the packed words, so
// every 8- and 16-bit write leaves the upper half alone, as on a 386.
inline std::uint16_t register_high[8];

// A register fixed when the handler is compiled: its place in the packed words is a
// constant, so reading and writing it are a shift and a mask.
template <OperandWidth T, unsigned N>
struct FixedRegister {
    using Value = T;
    struct Location {};
    static constexpr bool in_memory = false;
    static constexpr bool is_byte = std::is_same_v<T, Byte>;
    static constexpr bool high = !is_byte && word_register_is_high(N);
    static constexpr unsigned shift = is_byte ? byte_register_shift(N) : word_register_shift(N);
    using Low = std::conditional_t<is_byte, Byte, Word>;
    static Location locate(const Op&, const Live&) { return {}; }
    static T read(Location, const Op&, const Live& s)
    {
        const auto low = static_cast<Low>((high ? s.hi : s.lo) >> shift);
        if constexpr (std::is_same_v<T, Dword>)
            return low | (Dword{register_high[N]} << 16);
        else
            return low;
    }
    static void write(Location, const Op&, Live& s, T v)
    {
        std::uint64_t& w = high ? s.hi : s.lo;
        w = (w & ~(std::uint64_t{static_cast<Low>(~Low{0})} << shift)) | (std::uint64_t{static_cast<Low>(v)} << shift);
        if constexpr (std::is_same_v<T, Dword>)
            register_high[N] = static_cast<Word>(v >> 16);
    }
};

template <OperandWidth T, Address A>
struct MemoryOperand {
    using Value = T;
    struct Location {
        std::uint32_t linear;
    };
    static constexpr bool in_memory = true;
    static Location locate(const Op& op, const Live& s) { return {effective_address<A>(op, s)}; }
    static T read(Location at, const Op&, const Live&) { return load_guest<T>(at.linear); }
    static void write(Location at, const Op&, Live&, T v) { store_guest<T>(at.linear, v); }
};

template <OperandWidth T>
struct ImmediateOperand {
    using Value = T;
    struct Location {};
    static constexpr bool in_memory = false;
    static Location locate(const Op&, const Live&) { return {}; }
    static T read(Location, const Op& op, const Live&) { return static_cast<T>(op.imm); }
};

// Reads an operand that is only a source.
template <class Form>
inline auto source_value(const Op& op, const Live& s)
{
    return Form::read(Form::locate(op, s), op, s);
}
