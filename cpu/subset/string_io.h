// String, port and interrupt instructions: how a guest reaches its palette, fills the
// screen and asks for a video mode. Only the DAC ports pass through; every other port
// and every other interrupt is accepted and ignored.
//
// Decoders (the family's table of contents):
//   decode_outsb, decode_rep, decode_stosw   6E, F3, AB
//   decode_out_dx<T>, decode_in_al_imm       EE, EF, E4
//   decode_int_imm                           CD
#pragma once

#include <cstdint>

#include "cpu/engine/screen_requests.h"
#include "cpu/engine/decoding.h"
#include "devices/ports.h"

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

inline void output_string_byte(Live& s)
{
    const Word si = word_register<reg::SI>(s);
    port_write_byte(word_register<reg::DX>(s), load_guest<Byte>(segment_address(sreg::DS, si)));
    set_word_register<reg::SI>(s, string_step<Byte>(si));
}

struct OutputString {
    static void execute(const Op&, Live& s) { output_string_byte(s); }
};

// REP repeats OUTSB only, the whole count inside this one instruction.
struct RepeatOutputString {
    static void execute(const Op&, Live& s)
    {
        for (; word_register<reg::CX>(s) != 0; set_word_register<reg::CX>(s, static_cast<Word>(word_register<reg::CX>(s) - 1)))
            output_string_byte(s);
    }
};

inline BlockEnd decode_outsb(DecodeCursor&, Op& op)
{
    op.fn = handler_of<OutputString>;
    return BlockEnd::no;
}

constexpr std::uint8_t OUTSB_OPCODE = 0x6E;

// In front of anything but OUTSB, REP is a one-byte no-op: IP stays on the next byte,
// which then runs unrepeated (F3 AB stores one word and leaves CX alone).
inline BlockEnd decode_rep(DecodeCursor& c, Op& op)
{
    if (c.next() != OUTSB_OPCODE) {
        --c.pos;
        op.fn = handler_of<NoOperation>;
        return BlockEnd::no;
    }
    op.fn = handler_of<RepeatOutputString>;
    return BlockEnd::no;
}

struct StoreStringWord {
    static void execute(const Op&, Live& s)
    {
        write_word(segment_address(sreg::ES, register_value<reg::DI>(s)), word_register<reg::AX>(s));
        step_word_register<reg::DI>(s, cpu.DF != 0 ? -2 : 2);
    }
};

inline BlockEnd decode_stosw(DecodeCursor&, Op& op)
{
    op.fn = handler_of<StoreStringWord>;
    return BlockEnd::no;
}

template <OperandWidth T>
struct OutputToDx {
    static void execute(const Op&, Live& s)
    {
        if constexpr (std::is_same_v<T, Byte>)
            port_write_byte(word_register<reg::DX>(s), byte_register<reg::AL>(s));
        else
            port_write_word(word_register<reg::DX>(s), word_register<reg::AX>(s));
    }
};

template <OperandWidth T>
BlockEnd decode_out_dx(DecodeCursor&, Op& op)
{
    op.fn = handler_of<OutputToDx<T>>;
    return BlockEnd::no;
}

// Port input is not emulated: the port byte is skipped and AL keeps its value.
inline BlockEnd decode_in_al_imm(DecodeCursor& c, Op& op)
{
    c.next();
    op.fn = handler_of<NoOperation>;
    return BlockEnd::no;
}

constexpr std::uint8_t VIDEO_INTERRUPT = 0x10;
constexpr std::uint8_t TEXT_MODE = 0x03;
constexpr std::uint8_t GRAPHICS_MODE = 0x13;

// Only the video BIOS mode set for modes 3 and 0x13 does anything; nothing is pushed
// and no register changes.
struct SoftwareInterrupt {
    static void execute(const Op& op, Live& s)
    {
        const Word ax = word_register<reg::AX>(s);
        if (op.imm != VIDEO_INTERRUPT || (ax >> 8) != 0)
            return;
        const auto mode = static_cast<std::uint8_t>(ax);
        if (mode == TEXT_MODE)
            request_text_mode();
        else if (mode == GRAPHICS_MODE)
            request_graphics_mode();
    }
};

inline BlockEnd decode_int_imm(DecodeCursor& c, Op& op)
{
    op.imm = c.next();
    op.fn = handler_of<SoftwareInterrupt>;
    return BlockEnd::yes;
}
