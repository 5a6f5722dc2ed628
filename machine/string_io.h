// String, port and interrupt instructions: how a guest reaches its palette, fills the
// screen and asks for a video mode. Only the DAC ports pass through; every other port
// and every other interrupt is accepted and ignored.
//
// Handlers (the family's table of contents):
//   outsb, rep, stosw        6E, F3, AB
//   out_dx<T>, in_al_imm     EE, EF, E4
//   int_imm                  CD
#pragma once

#include <cstdint>

#include "host/video/display_modes.h"
#include "machine/modrm.h"
#include "platform/ports.h"

constexpr std::uint16_t DAC_READ_INDEX_PORT = 0x3C7;
constexpr std::uint16_t DAC_DATA_PORT = 0x3C9;

inline bool is_dac_port(std::uint16_t port)
{
    return static_cast<std::uint16_t>(port - DAC_READ_INDEX_PORT) <= DAC_DATA_PORT - DAC_READ_INDEX_PORT;
}

inline void port_write_byte(std::uint16_t port, Byte value)
{
    if (is_dac_port(port))
        io_write_byte(port, value);
}

// One 16-bit bus write: only the port number itself is tested, so a word written to
// 0x3C9 also puts its high byte on 0x3CA.
inline void port_write_word(std::uint16_t port, Word value)
{
    if (is_dac_port(port))
        io_write_word(port, value);
}

// DF = 0 steps SI and DI upwards, DF = 1 downwards.
template <OperandWidth T>
inline Word string_step(Word index)
{
    return static_cast<Word>(cpu.DF != 0 ? index - sizeof(T) : index + sizeof(T));
}

inline void output_string_byte()
{
    port_write_byte(cpu.DX, read_byte(linear_address(cpu.DS, cpu.SI)));
    cpu.SI = string_step<Byte>(cpu.SI);
}

inline void outsb()
{
    pass_instruction();
    output_string_byte();
}

constexpr std::uint8_t OUTSB_OPCODE = 0x6E;

// REP repeats OUTSB only, the whole count inside this one instruction. In front of
// anything else it is a one-byte no-op: IP stays on the next byte, which then runs
// unrepeated (F3 AB stores one word and leaves CX alone).
inline void rep()
{
    if (fetch_next_byte() != OUTSB_OPCODE)
        return;
    pass_instruction();
    for (; cpu.CX != 0; --cpu.CX)
        output_string_byte();
}

inline void stosw()
{
    pass_instruction();
    write_word(linear_address(cpu.ES, cpu.DI), cpu.AX);
    cpu.DI = string_step<Word>(cpu.DI);
}

template <OperandWidth T>
void out_dx()
{
    pass_instruction();
    if constexpr (std::is_same_v<T, Byte>)
        port_write_byte(cpu.DX, static_cast<Byte>(cpu.AX));
    else
        port_write_word(cpu.DX, cpu.AX);
}

// Port input is not emulated: the port byte is skipped and AL keeps its value.
inline void in_al_imm()
{
    fetch_next_byte();
    pass_instruction();
}

constexpr std::uint8_t VIDEO_INTERRUPT = 0x10;
constexpr std::uint8_t TEXT_MODE = 0x03;
constexpr std::uint8_t GRAPHICS_MODE = 0x13;

// Only the video BIOS mode set for modes 3 and 0x13 does anything; nothing is pushed
// and no register changes.
inline void int_imm()
{
    const std::uint8_t number = fetch_next_byte();
    pass_instruction();
    if (number != VIDEO_INTERRUPT || (cpu.AX >> 8) != 0)
        return;
    const auto mode = static_cast<std::uint8_t>(cpu.AX);
    if (mode == TEXT_MODE)
        enter_text_mode();
    else if (mode == GRAPHICS_MODE)
        enter_graphics_mode();
}
