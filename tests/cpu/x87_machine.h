// A small machine for x87 tests: a 64 KB memory behind the x87 memory interface, an AX,
// and a driver that walks ESC instructions (opcode, ModRM, disp16 for [disp16]) the way
// a CPU hands them to execute_x87. Instructions sit at CODE_BASE, operands at 0-0x0FFF.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cpu/x87/execute_x87.h"
#include "cpu/x87/x87_memory.h"

using Bytes = std::vector<std::uint8_t>;

class TestX87Memory final : public X87Memory {
public:
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x10000);

    std::uint8_t read8(std::uint32_t linear) override { return bytes.at(linear); }
    void write8(std::uint32_t linear, std::uint8_t value) override { bytes.at(linear) = value; }

    void put(std::uint32_t linear, const Bytes& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            bytes.at(linear + i) = values[i];
    }
    Bytes get(std::uint32_t linear, std::size_t count) const
    {
        return {bytes.begin() + linear, bytes.begin() + linear + static_cast<std::ptrdiff_t>(count)};
    }
};

constexpr std::uint32_t CODE_BASE = 0x8000;

// The instructions' encodings, written the way an assembler would emit them.
namespace x87asm {
inline Bytes mem(std::uint8_t opcode, unsigned reg, std::uint16_t address)
{
    return {opcode, static_cast<std::uint8_t>(reg << 3 | 6), static_cast<std::uint8_t>(address),
            static_cast<std::uint8_t>(address >> 8)};
}
inline Bytes st(std::uint8_t opcode, std::uint8_t modrm_base, unsigned i)
{
    return {opcode, static_cast<std::uint8_t>(modrm_base + i)};
}
inline const Bytes FLD1{0xD9, 0xE8}, FLDZ{0xD9, 0xEE}, FLDPI{0xD9, 0xEB}, FNINIT{0xDB, 0xE3},
    FNCLEX{0xDB, 0xE2}, FCHS{0xD9, 0xE0}, FABS{0xD9, 0xE1}, FTST{0xD9, 0xE4}, FXAM{0xD9, 0xE5},
    F2XM1{0xD9, 0xF0}, FYL2X{0xD9, 0xF1}, FPTAN{0xD9, 0xF2}, FPATAN{0xD9, 0xF3}, FXTRACT{0xD9, 0xF4},
    FPREM1{0xD9, 0xF5}, FDECSTP{0xD9, 0xF6}, FINCSTP{0xD9, 0xF7}, FPREM{0xD9, 0xF8},
    FSQRT{0xD9, 0xFA}, FSINCOS{0xD9, 0xFB}, FRNDINT{0xD9, 0xFC}, FSCALE{0xD9, 0xFD},
    FSIN{0xD9, 0xFE}, FCOS{0xD9, 0xFF}, FCOMPP{0xDE, 0xD9}, FUCOMPP{0xDA, 0xE9},
    FNSTSW_AX{0xDF, 0xE0};
inline Bytes fld_m32(std::uint16_t a) { return mem(0xD9, 0, a); }
inline Bytes fld_m64(std::uint16_t a) { return mem(0xDD, 0, a); }
inline Bytes fld_m80(std::uint16_t a) { return mem(0xDB, 5, a); }
inline Bytes fstp_m80(std::uint16_t a) { return mem(0xDB, 7, a); }
inline Bytes fstp_m64(std::uint16_t a) { return mem(0xDD, 3, a); }
inline Bytes fldcw(std::uint16_t a) { return mem(0xD9, 5, a); }
// The instruction with the operand-size prefix.
inline Bytes o32(Bytes b)
{
    b.insert(b.begin(), 0x66);
    return b;
}
}  // namespace x87asm

// A row's name as a test name: letters and digits, the rest as underscores.
inline std::string test_name(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

inline Bytes program(std::initializer_list<Bytes> instructions)
{
    Bytes all;
    for (const Bytes& i : instructions)
        all.insert(all.end(), i.begin(), i.end());
    return all;
}

// The bits of an extended real, for exact comparisons (NaNs and signed zeros included).
inline Extended bits_of(long double v) { return to_extended(v); }
inline bool operator==(const Extended& a, const Extended& b)
{
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
}
inline std::string describe(const Extended& e)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04X:%016llX", e.sign_exponent, static_cast<unsigned long long>(e.significand));
    return text;
}
inline Extended extended_of(double v) { return to_extended(static_cast<long double>(v)); }
inline const Extended INDEFINITE{0xC000000000000000u, 0xFFFF};

inline Bytes little_endian(std::uint64_t value, unsigned count)
{
    Bytes b;
    for (unsigned i = 0; i < count; ++i)
        b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return b;
}
inline Bytes real64_bytes(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return little_endian(bits, 8);
}
inline Bytes real80_bytes(long double v)
{
    const Extended e = to_extended(v);
    Bytes b = little_endian(e.significand, 8);
    b.push_back(static_cast<std::uint8_t>(e.sign_exponent));
    b.push_back(static_cast<std::uint8_t>(e.sign_exponent >> 8));
    return b;
}

struct X87Machine {
    FpuState fpu = fpu_power_on();
    TestX87Memory memory;
    std::uint16_t ax = 0;

    // One instruction at `at`, a 66 prefix allowed: returns its length, or 0 when it is
    // invalid.
    unsigned step(const Bytes& code, std::size_t at)
    {
        const bool operand_32 = code.at(at) == 0x66;
        if (operand_32)
            ++at;
        const std::uint8_t opcode = code.at(at);
        const std::uint8_t modrm = code.at(at + 1);
        const bool memory_form = modrm < 0xC0;
        if (memory_form && (modrm & 0xC7) != 0x06)
            ADD_FAILURE() << "the test driver only decodes [disp16] operands";
        const std::uint32_t address = memory_form ? (code.at(at + 2) | code.at(at + 3) << 8) : 0;
        const X87Result r = execute_x87(fpu, opcode, modrm, memory, address, ax,
                                        CODE_BASE + static_cast<std::uint32_t>(at - operand_32), operand_32);
        if (r == X87Result::invalid_encoding)
            return 0;
        return (memory_form ? 4 : 2) + operand_32;
    }

    // Runs a whole program; false when an instruction in it is invalid.
    bool run(const Bytes& code)
    {
        for (std::size_t at = 0; at < code.size();) {
            if (code[at] == 0x9B) {
                fwait(fpu);
                ++at;
                continue;
            }
            const unsigned length = step(code, at);
            if (length == 0)
                return false;
            at += length;
        }
        return true;
    }

    Extended st_bits(unsigned i) const { return to_extended(st(fpu, i)); }
    unsigned top() const { return fpu_top(fpu); }
};
