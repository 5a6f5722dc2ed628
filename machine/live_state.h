// The guest state that the run engine keeps in host registers while it runs decoded
// blocks: the eight general registers packed into two words, and the flags as three
// lazy words. The program-wide register file `cpu` is written from it whenever the
// engine stops, and read into it whenever the engine starts.
#pragma once

#include <cstdint>

#include "machine/cpu_state.h"

// AX, CX, DX, BX in `lo` and SP, BP, SI, DI in `hi`, 16 bits each in encoding order.
// The byte registers are all in `lo`: AL bits 0-7, AH 8-15, CL 16-23, CH 24-31, ...
//
// The flags are computed lazily from the last operation that set them:
//   res  the result sign-extended to 64 bits: ZF = low 32 bits zero, SF = bit 63,
//        PF = parity of bits 0-7 (inverted when cc bit 62 is set).
//   cc   the carry vector (d ^ s ^ w) of the last add or subtract, shifted so that the
//        carry out of the top bit sits at bit 32: OF = bit 32 ^ bit 31 on a real CPU.
//        Bits 40-41 give the width of that operation (0 none, 1 byte, 2 word, 3 dword),
//        which places AF at bit 4 of the operands; with width 0 AF is bit 36.
//        The subset keeps OF apart from any result, in bit 61.
//   cf   CF in bit 0, apart, so that INC and DEC keep it for nothing.
struct Live {
    std::uint64_t lo, hi, res, cc, cf;
};

namespace lazy {
constexpr unsigned CARRY_BIT = 32;
constexpr std::uint64_t CARRY_MASK = (std::uint64_t{1} << (CARRY_BIT + 1)) - 1;
constexpr unsigned WIDTH_SHIFT = 40;
constexpr unsigned EXPLICIT_AF_BIT = 36;
constexpr unsigned SUBSET_OF_BIT = 61;
constexpr unsigned PARITY_INVERT_BIT = 62;
constexpr std::uint64_t SUBSET_OF = std::uint64_t{1} << SUBSET_OF_BIT;

// Where AF sits in cc for each width code.
constexpr unsigned af_position(unsigned width_code)
{
    return width_code == 0 ? EXPLICIT_AF_BIT : 4 + CARRY_BIT - 8 * (width_code == 3 ? 4 : width_code);
}

// What a logic operation keeps of cc: the AF bit of every width and the width itself, so
// that AF keeps its value while CF, OF and the parity inversion become 0.
constexpr std::uint64_t AF_ONLY = (std::uint64_t{3} << WIDTH_SHIFT) | (std::uint64_t{1} << EXPLICIT_AF_BIT) |
                                  (std::uint64_t{1} << af_position(1)) | (std::uint64_t{1} << af_position(2)) |
                                  (std::uint64_t{1} << af_position(3));
}  // namespace lazy

inline std::uint8_t zero_flag(const Live& s) { return static_cast<std::uint32_t>(s.res) == 0 ? 1 : 0; }
inline std::uint8_t sign_flag(const Live& s) { return static_cast<std::uint8_t>(s.res >> 63); }
inline std::uint8_t carry_flag(const Live& s) { return static_cast<std::uint8_t>(s.cf & 1); }
inline std::uint8_t parity_flag(const Live& s)
{
    return static_cast<std::uint8_t>(parity_table[s.res & 0xFF] ^ ((s.cc >> lazy::PARITY_INVERT_BIT) & 1));
}
inline std::uint8_t auxiliary_flag(const Live& s)
{
    const unsigned width_code = static_cast<unsigned>(s.cc >> lazy::WIDTH_SHIFT) & 3;
    return static_cast<std::uint8_t>((s.cc >> lazy::af_position(width_code)) & 1);
}
// The subset's OF is a bit of its own: its add and subtract never compute one.
inline std::uint8_t overflow_flag(const Live& s) { return static_cast<std::uint8_t>((s.cc >> lazy::SUBSET_OF_BIT) & 1); }

// Lazy words that give these flag values: the result word holds SF and ZF, and the
// parity of its zero low byte is corrected through the inversion bit.
inline void load_flags(Live& s, const CpuState& c)
{
    s.res = (std::uint64_t{c.SF != 0} << 63) | (c.ZF != 0 ? 0 : 0x100);
    s.cf = c.CF != 0 ? 1 : 0;
    s.cc = (std::uint64_t{c.PF == 0} << lazy::PARITY_INVERT_BIT) | (std::uint64_t{c.OF != 0} << lazy::SUBSET_OF_BIT) |
           (std::uint64_t{c.AF != 0} << lazy::EXPLICIT_AF_BIT);
}

// A flag byte whose truth did not change keeps its value, so that an instruction that
// sets no flag leaves the flag bytes exactly as they were.
inline void store_flag(std::uint8_t& byte, std::uint8_t value)
{
    if ((byte != 0) != (value != 0))
        byte = value;
}

inline void store_flags(const Live& s, CpuState& c)
{
    store_flag(c.CF, carry_flag(s));
    store_flag(c.PF, parity_flag(s));
    store_flag(c.AF, auxiliary_flag(s));
    store_flag(c.ZF, zero_flag(s));
    store_flag(c.SF, sign_flag(s));
    store_flag(c.OF, overflow_flag(s));
}

inline std::uint64_t pack_registers(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
{
    return std::uint64_t{a} | (std::uint64_t{b} << 16) | (std::uint64_t{c} << 32) | (std::uint64_t{d} << 48);
}

inline Live live_from(const CpuState& c)
{
    Live s{pack_registers(c.AX, c.CX, c.DX, c.BX), pack_registers(c.SP, c.BP, c.SI, c.DI), 0, 0, 0};
    load_flags(s, c);
    return s;
}

inline void store_live(const Live& s, CpuState& c)
{
    c.AX = static_cast<std::uint16_t>(s.lo);
    c.CX = static_cast<std::uint16_t>(s.lo >> 16);
    c.DX = static_cast<std::uint16_t>(s.lo >> 32);
    c.BX = static_cast<std::uint16_t>(s.lo >> 48);
    c.SP = static_cast<std::uint16_t>(s.hi);
    c.BP = static_cast<std::uint16_t>(s.hi >> 16);
    c.SI = static_cast<std::uint16_t>(s.hi >> 32);
    c.DI = static_cast<std::uint16_t>(s.hi >> 48);
    store_flags(s, c);
}
