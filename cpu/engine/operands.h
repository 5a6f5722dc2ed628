// Operand forms of decoded instructions: registers in the live state, the
// memory address forms, immediates. A form is a type, so each handler is compiled for
// the forms of its operands; what varies within a form (which register, which
// displacement) was extracted into the operation when it was decoded.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cpu/engine/decoded_block.h"
#include "cpu/engine/memory.h"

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

// Where a register lives in the live state (live_state.h): AX, CX, DX, BX, SI and DI in
// words of their own, SP and BP in one. AL-BL are the low bytes of AX-BX, AH-BH their
// high bytes. A register's word holds nothing above its 16 bits, so that its value takes
// part in an address as it is.
template <unsigned R, class State>  // Live or const Live
inline auto& own_word(State& s)
{
    static_assert(R != reg::SP && R != reg::BP, "SP and BP share a word");
    if constexpr (R == reg::AX) return s.ax;
    else if constexpr (R == reg::CX) return s.cx;
    else if constexpr (R == reg::DX) return s.dx;
    else if constexpr (R == reg::BX) return s.bx;
    else if constexpr (R == reg::SI) return s.si;
    else return s.di;
}

template <unsigned R>
inline std::uint32_t register_value(const Live& s)
{
    if constexpr (R == reg::SP)
        return static_cast<std::uint32_t>(s.sp_bp >> SP_SHIFT);
    else if constexpr (R == reg::BP)
        return static_cast<Word>(s.sp_bp);
    else
        return static_cast<std::uint32_t>(own_word<R>(s));
}

template <unsigned R>
inline Word word_register(const Live& s)
{
    return static_cast<Word>(register_value<R>(s));
}

template <unsigned R>
inline void set_word_register(Live& s, Word v)
{
    if constexpr (R == reg::SP)
        s.sp_bp = (s.sp_bp & 0xFFFF) | (std::uint64_t{v} << SP_SHIFT);
    else if constexpr (R == reg::BP)
        s.sp_bp = (s.sp_bp & ~std::uint64_t{0xFFFF}) | v;
    else
        own_word<R>(s) = v;
}

// A string instruction's step of SI or DI, wrapping at 64 KB.
template <unsigned R>
inline void step_word_register(Live& s, std::int64_t step)
{
    own_word<R>(s) = static_cast<Word>(own_word<R>(s) + static_cast<std::uint64_t>(step));
}

// SP moves by one addition in its top bits: the carry out of bit 63 is the wrap.
inline void step_stack_pointer(Live& s, std::int64_t step)
{
    s.sp_bp += static_cast<std::uint64_t>(step) << SP_SHIFT;
}

template <unsigned N>
inline Byte byte_register(const Live& s)
{
    return static_cast<Byte>(register_value<N & 3>(s) >> (N >> 2) * 8);
}

template <unsigned N>
inline void set_byte_register(Live& s, Byte v)
{
    std::uint64_t& w = own_word<N & 3>(s);
    constexpr unsigned shift = (N >> 2) * 8;
    w = (w & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{v} << shift);
}

// The same, for a register whose number is known only when the instruction runs.
template <class Then>
inline auto with_register_number(unsigned n, Then then)
{
    switch (n & 7) {
    case 0: return then.template operator()<0>();
    case 1: return then.template operator()<1>();
    case 2: return then.template operator()<2>();
    case 3: return then.template operator()<3>();
    case 4: return then.template operator()<4>();
    case 5: return then.template operator()<5>();
    case 6: return then.template operator()<6>();
    default: return then.template operator()<7>();
    }
}

inline Word word_register(const Live& s, unsigned n)
{
    return with_register_number(n, [&]<unsigned R>() { return word_register<R>(s); });
}

inline void set_word_register(Live& s, unsigned n, Word v)
{
    with_register_number(n, [&]<unsigned R>() { set_word_register<R>(s, v); });
}

inline Byte byte_register(const Live& s, unsigned n)
{
    return with_register_number(n, [&]<unsigned N>() { return byte_register<N>(s); });
}

inline void set_byte_register(Live& s, unsigned n, Byte v)
{
    with_register_number(n, [&]<unsigned N>() { set_byte_register<N>(s, v); });
}

// ---- Memory -------------------------------------------------------------------------

// segment * 16 for each segment register by encoding number (ES, CS, SS, DS, and with -x
// FS and GS), kept with every segment load and taken afresh whenever the engine starts,
// so that an address is one addition.
inline std::uint32_t segment_base[6];

inline std::uint32_t segment_address(unsigned segment, std::uint32_t offset)
{
    return wrap_address(segment_base[segment] + offset);
}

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
    const std::uint32_t bx = register_value<reg::BX>(s), bp = register_value<reg::BP>(s);
    const std::uint32_t si = register_value<reg::SI>(s), di = register_value<reg::DI>(s);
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
    return segment_address(on_stack_segment(A) ? sreg::SS : sreg::DS, offset_of<A>(op, s));
}

// ---- Operand forms ------------------------------------------------------------------
// Each form locates its operand once, then reads and writes it there.

enum class Field { reg, rm };

template <Field F>
inline unsigned field_number(const Op& op)
{
    return F == Field::reg ? op.reg : op.rm;
}

// A register named by a field of the operation, looked up when the instruction runs.
template <OperandWidth T, Field F>
struct RegisterOperand {
    static_assert(!std::is_same_v<T, Dword>);
    using Value = T;
    struct Location {};
    static constexpr bool in_memory = false;
    static Location locate(const Op&, const Live&) { return {}; }
    static T read(Location, const Op& op, const Live& s)
    {
        if constexpr (std::is_same_v<T, Byte>)
            return byte_register(s, field_number<F>(op));
        else
            return word_register(s, field_number<F>(op));
    }
    static void write(Location, const Op& op, Live& s, T v)
    {
        if constexpr (std::is_same_v<T, Byte>)
            set_byte_register(s, field_number<F>(op), v);
        else
            set_word_register(s, field_number<F>(op), v);
    }
};

// The upper halves of EAX..EDI (with -x). The low halves live in the live state, so
// every 8- and 16-bit write leaves the upper half alone, as on a 386.
inline std::uint16_t register_high[8];

// A register fixed when the handler is compiled.
template <OperandWidth T, unsigned N>
struct FixedRegister {
    using Value = T;
    struct Location {};
    static constexpr bool in_memory = false;
    static Location locate(const Op&, const Live&) { return {}; }
    static T read(Location, const Op&, const Live& s)
    {
        if constexpr (std::is_same_v<T, Byte>)
            return byte_register<N>(s);
        else if constexpr (std::is_same_v<T, Word>)
            return word_register<N>(s);
        else
            return register_value<N>(s) | (Dword{register_high[N]} << 16);
    }
    static void write(Location, const Op&, Live& s, T v)
    {
        if constexpr (std::is_same_v<T, Byte>) {
            set_byte_register<N>(s, v);
        } else {
            set_word_register<N>(s, static_cast<Word>(v));
            if constexpr (std::is_same_v<T, Dword>)
                register_high[N] = static_cast<Word>(v >> 16);
        }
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
