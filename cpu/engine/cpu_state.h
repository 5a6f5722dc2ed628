// The one emulated register file and the tables that name its registers by encoding.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "byte_registers point at the halves of AX..BX: a little-endian host is required");

constexpr std::uint16_t LOAD_SEGMENT = 0x1586;

struct CpuState {
    std::uint16_t AX, DX, CX, BX, BP, SI, DI, SP;
    std::uint16_t CS, SS, DS, ES, IP;
    // Each flag is its own byte holding 0 or 1; there is no packed FLAGS word.
    std::uint8_t CF, PF, AF, ZF, SF, TF, IF, DF, OF;
};

inline CpuState cpu{};

// Entry n is 1 when n has an even number of 1 bits: PF of a result byte.
inline std::uint8_t parity_table[256];

// Intel's encoding order. The byte registers are the halves of AX, CX, DX, BX.
inline std::uint8_t* const byte_registers[8] = {
    reinterpret_cast<std::uint8_t*>(&cpu.AX),     reinterpret_cast<std::uint8_t*>(&cpu.CX),
    reinterpret_cast<std::uint8_t*>(&cpu.DX),     reinterpret_cast<std::uint8_t*>(&cpu.BX),
    reinterpret_cast<std::uint8_t*>(&cpu.AX) + 1, reinterpret_cast<std::uint8_t*>(&cpu.CX) + 1,
    reinterpret_cast<std::uint8_t*>(&cpu.DX) + 1, reinterpret_cast<std::uint8_t*>(&cpu.BX) + 1,
};
inline std::uint16_t* const word_registers[8] = {
    &cpu.AX, &cpu.CX, &cpu.DX, &cpu.BX, &cpu.SP, &cpu.BP, &cpu.SI, &cpu.DI,
};
inline std::uint16_t* const segment_registers[4] = {&cpu.ES, &cpu.CS, &cpu.SS, &cpu.DS};

// The start state of a DOS .COM program; also builds parity_table. Memory is not touched.
void cpu_reset();
