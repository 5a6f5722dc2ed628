// The guest state that the run engine keeps in host registers while it runs decoded
// blocks: the general registers in seven words, and the flags as three
// lazy words. The program-wide register file `cpu` is written from it whenever the
// engine stops, and read into it whenever the engine starts.
#pragma once

#include <cstdint>

#include "cpu/engine/cpu_state.h"

// Every general register but SP and BP has a host word of its own, 16 bits zero-extended,
// so that instructions on different registers do not wait for each other. SP and BP
// share one: BP in bits 0-15, SP in bits 48-63, where a push or pop is one addition
// whose carry out of bit 63 is the wrap at 64 KB.
//
// The flags are computed lazily from the last operation that set them:
//   res  the result sign-extended to 64 bits: ZF = low 32 bits zero, SF = bit 63,
//        PF = parity of bits 0-7 (inverted when cc bit 62 is set).
//   cc   the operands' d ^ s of the last add or subtract: with the result's bits it
//        gives the carry vector d ^ s ^ w, whose bit 4 is AF.
//   cf   CF in bit 0, apart, so that INC and DEC keep it for nothing.
// The subset's OF is never the result of an operation that sets the others (its add and
// subtract leave it alone), so it stays in the register file's OF byte throughout.
struct Live {
    std::uint64_t ax, cx, dx, bx, sp_bp, si, di;
    std::uint64_t res, cc, cf;
};

constexpr unsigned SP_SHIFT = 48;

namespace lazy {
constexpr unsigned AF_BIT = 4;
constexpr std::uint64_t AF_ONLY = std::uint64_t{1} << AF_BIT;
constexpr unsigned PARITY_INVERT_BIT = 62;
}  // namespace lazy

inline std::uint8_t zero_flag(const Live& s) { return static_cast<std::uint32_t>(s.res) == 0 ? 1 : 0; }
inline std::uint8_t sign_flag(const Live& s) { return static_cast<std::uint8_t>(s.res >> 63); }
inline std::uint8_t carry_flag(const Live& s) { return static_cast<std::uint8_t>(s.cf & 1); }
inline std::uint8_t parity_flag(const Live& s)
{
    return static_cast<std::uint8_t>(parity_table[s.res & 0xFF] ^ ((s.cc >> lazy::PARITY_INVERT_BIT) & 1));
}
inline std::uint8_t auxiliary_flag(const Live& s) { return static_cast<std::uint8_t>(((s.cc ^ s.res) >> lazy::AF_BIT) & 1); }
inline std::uint8_t overflow_flag(const Live&) { return cpu.OF != 0 ? 1 : 0; }

// Lazy words that give these flag values: the result word holds SF and ZF, the parity
// of its zero low byte is corrected through the inversion bit, and its bit 4 is 0.
inline void load_flags(Live& s, const CpuState& c)
{
    s.res = (std::uint64_t{c.SF != 0} << 63) | (c.ZF != 0 ? 0 : 0x100);
    s.cf = c.CF != 0 ? 1 : 0;
    s.cc = (std::uint64_t{c.PF == 0} << lazy::PARITY_INVERT_BIT) | (std::uint64_t{c.AF != 0} << lazy::AF_BIT);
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
}

inline Live live_from(const CpuState& c)
{
    Live s{c.AX, c.CX, c.DX, c.BX, c.BP | (std::uint64_t{c.SP} << SP_SHIFT), c.SI, c.DI, 0, 0, 0};
    load_flags(s, c);
    return s;
}

inline void store_registers(const Live& s, CpuState& c)
{
    c.AX = static_cast<std::uint16_t>(s.ax);
    c.CX = static_cast<std::uint16_t>(s.cx);
    c.DX = static_cast<std::uint16_t>(s.dx);
    c.BX = static_cast<std::uint16_t>(s.bx);
    c.SP = static_cast<std::uint16_t>(s.sp_bp >> SP_SHIFT);
    c.BP = static_cast<std::uint16_t>(s.sp_bp);
    c.SI = static_cast<std::uint16_t>(s.si);
    c.DI = static_cast<std::uint16_t>(s.di);
}
