// The -x machine's stack and FLAGS word: pushes and pops of words and doublewords at
// SS:SP (SP wraps at 64 KB in real mode), and the FLAGS word built from the lazy flags.
#pragma once

#include <cstdint>

#include "cpu/x86/forms.h"

inline std::uint32_t pc_stack_top(const Live& s) { return wrap_address(segment_base[2] + word_register<reg::SP>(s)); }

template <OperandWidth T>
inline void pc_push(Live& s, T value)
{
    step_stack_pointer(s, -static_cast<std::int64_t>(sizeof(T)));
    store_guest<T>(pc_stack_top(s), value);
}

template <OperandWidth T>
inline T pc_pop(Live& s)
{
    const T value = load_heard<T>(pc_stack_top(s));
    step_stack_pointer(s, static_cast<std::int64_t>(sizeof(T)));
    return value;
}

// FLAGS: CF bit 0, 1 always set, PF 2, AF 4, ZF 6, SF 7, TF 8, IF 9, DF 10, OF 11, IOPL
// and NT 12-14, bit 15 0 on a 386 and later.
inline Word pc_flags_word(const Live& s)
{
    return static_cast<Word>(PcFlags::carry(s) | 2 | (PcFlags::parity(s) << 2) | (PcFlags::auxiliary(s) << 4) |
                             (PcFlags::zero(s) << 6) | (PcFlags::sign(s) << 7) | ((cpu.TF != 0) << 8) |
                             ((cpu.IF != 0) << 9) | ((cpu.DF != 0) << 10) | (PcFlags::overflow(s) << 11) |
                             (ext.flags_upper_bits & 0x7000));
}

// Only the bits of `mask` change (SAHF: the low byte's five flags).
inline void set_pc_flags_word(Live& s, Word value, Word mask = 0x7FD5 | 0x0F00)
{
    CpuState c{};
    c.CF = PcFlags::carry(s);
    c.PF = PcFlags::parity(s);
    c.AF = PcFlags::auxiliary(s);
    c.ZF = PcFlags::zero(s);
    c.SF = PcFlags::sign(s);
    c.OF = PcFlags::overflow(s);
    auto take = [&](std::uint8_t& flag, unsigned bit) {
        if (mask & (1u << bit))
            flag = (value >> bit) & 1;
    };
    take(c.CF, 0);
    take(c.PF, 2);
    take(c.AF, 4);
    take(c.ZF, 6);
    take(c.SF, 7);
    take(cpu.TF, 8);
    take(cpu.IF, 9);
    take(cpu.DF, 10);
    take(c.OF, 11);
    if (mask & 0x7000)
        ext.flags_upper_bits = value & 0x7000;
    PcFlags::load(s, c);
}

// An interrupt through the vector table, as a real-mode CPU takes it: FLAGS, CS and the
// return IP pushed, IF and TF cleared; CS is loaded and IP goes to transfer_target.
void enter_interrupt(Live& s, std::uint8_t vector, std::uint16_t return_ip);

Handler pc_push_handler(const x86::X86Instruction& insn, Op& op);
Handler pc_pop_handler(const x86::X86Instruction& insn, Op& op);
Handler pc_pushf_handler(const x86::X86Instruction& insn);
Handler pc_popf_handler(const x86::X86Instruction& insn);
