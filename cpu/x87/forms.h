// What every x87 handler works with: the decoded instruction, its operand kinds, the
// memory formats and how a host result's status word joins the guest's.
#pragma once

#include <cstdint>
#include <cstring>

#include "cpu/x87/fpu_state.h"
#include "cpu/x87/host_x87.h"
#include "cpu/x87/x87_memory.h"

// The operand of one form, as the disassembler prints it.
enum class X87Operand : std::uint8_t {
    none,
    st0_sti,  // ST(0), ST(i)
    sti_st0,  // ST(i), ST(0)
    sti,      // ST(i)
    ax,
    m16int,
    m32int,
    m64int,
    m32real,
    m64real,
    m80real,
    m80bcd,
    m2byte,   // control or status word
    m14byte,  // the environment
    m94byte,  // the whole state
};

struct X87Context {
    FpuState& fpu;
    X87Memory& memory;
    std::uint32_t address;  // the memory operand's linear address (memory forms)
    std::uint8_t modrm;
    std::uint16_t& ax;
    // The 66 prefix: FNSTENV, FLDENV, FNSAVE and FRSTOR take their 32-bit layouts.
    bool operand_32 = false;

    unsigned sti() const { return modrm & 7u; }
};

using X87Handler = void (*)(X87Context&);

// The host's exception flags become the guest's sticky flags; the condition bits named
// in `conditions` are taken from the host, the others keep their values.
inline void absorb(FpuState& s, std::uint16_t host_status, std::uint16_t conditions)
{
    raise_exceptions(s, host_status & fsw::EXCEPTIONS);
    set_conditions(s, conditions, host_status);
}

// The memory formats: each loads into a register value and stores one, returning the
// host status of the conversion. Integers load exactly and raise nothing.
template <class Bits>
inline Bits read_bits(X87Memory& m, std::uint32_t a)
{
    if constexpr (sizeof(Bits) == 2)
        return m.read16(a);
    else if constexpr (sizeof(Bits) == 4)
        return m.read32(a);
    else
        return m.read64(a);
}

template <class Bits>
inline void write_bits(X87Memory& m, std::uint32_t a, Bits value)
{
    if constexpr (sizeof(Bits) == 2)
        m.write16(a, value);
    else if constexpr (sizeof(Bits) == 4)
        m.write32(a, value);
    else
        m.write64(a, value);
}

template <class Signed, class Bits>
inline HostResult exact_integer(Bits bits)
{
    return {static_cast<long double>(static_cast<Signed>(bits)), 0};
}

// One memory format of 2, 4 or 8 bytes: how its bits load, and the host store for it.
template <class Bits, HostResult (*Load)(Bits), auto HostStore>
struct ScalarFormat {
    static HostResult load(X87Memory& m, std::uint32_t a) { return Load(read_bits<Bits>(m, a)); }
    static std::uint16_t store(X87Memory& m, std::uint32_t a, long double v, std::uint16_t control)
    {
        const auto r = HostStore(v, control);
        write_bits<Bits>(m, a, static_cast<Bits>(r.bits));
        return r.status;
    }
};

using Int16 = ScalarFormat<std::uint16_t, exact_integer<std::int16_t, std::uint16_t>, host_store<std::int16_t>>;
using Int32 = ScalarFormat<std::uint32_t, exact_integer<std::int32_t, std::uint32_t>, host_store<std::int32_t>>;
using Int64 = ScalarFormat<std::uint64_t, exact_integer<std::int64_t, std::uint64_t>, host_store<std::int64_t>>;
using Real32 = ScalarFormat<std::uint32_t, host_load<std::uint32_t>, host_store<std::uint32_t>>;
using Real64 = ScalarFormat<std::uint64_t, host_load<std::uint64_t>, host_store<std::uint64_t>>;

// Extended reals move unchanged, SNaNs included: no conversion, no flag.
struct Real80 {
    static long double from_bytes(const std::uint8_t (&bytes)[10])
    {
        Extended e{};
        std::memcpy(&e.significand, bytes, 8);
        std::memcpy(&e.sign_exponent, bytes + 8, 2);
        return from_extended(e);
    }
    static void to_bytes(long double v, std::uint8_t (&bytes)[10])
    {
        const Extended e = to_extended(v);
        std::memcpy(bytes, &e.significand, 8);
        std::memcpy(bytes + 8, &e.sign_exponent, 2);
    }
    static HostResult load(X87Memory& m, std::uint32_t a)
    {
        std::uint8_t bytes[10];
        m.read80(a, bytes);
        return {from_bytes(bytes), 0};
    }
    static std::uint16_t store(X87Memory& m, std::uint32_t a, long double v, std::uint16_t)
    {
        std::uint8_t bytes[10];
        to_bytes(v, bytes);
        m.write80(a, bytes);
        return 0;
    }
};

struct Bcd {
    static HostResult load(X87Memory& m, std::uint32_t a)
    {
        std::uint8_t bytes[10];
        m.read80(a, bytes);
        return host_load_bcd(bytes);
    }
    static std::uint16_t store(X87Memory& m, std::uint32_t a, long double v, std::uint16_t control)
    {
        std::uint8_t bytes[10];
        const std::uint16_t status = host_store_bcd(v, control, bytes);
        m.write80(a, bytes);
        return status;
    }
};
