// The -x machine's instruction families: each builder turns a decoded instruction into
// an operation (its handler and operands) and says whether the block ends after it.
#pragma once

#include "cpu/engine/decoding.h"
#include "cpu/x86/decoder.h"

using PcBuilder = BlockEnd (*)(const x86::X86Instruction&, Op&);

// An instruction the CPU rejects, or a family not built: the run stops on it.
BlockEnd build_invalid(const x86::X86Instruction&, Op&);

// The usual end of a builder: the handler found, or a stop when there is none (an
// operand form the instruction does not take); the block goes on.
inline BlockEnd built(Op& op, Handler h)
{
    if (h == nullptr)
        return build_invalid(x86::X86Instruction{}, op);
    op.fn = h;
    return BlockEnd::no;
}

BlockEnd build_alu(const x86::X86Instruction&, Op&);
BlockEnd build_test(const x86::X86Instruction&, Op&);
BlockEnd build_inc_dec(const x86::X86Instruction&, Op&);
BlockEnd build_mov(const x86::X86Instruction&, Op&);
BlockEnd build_xchg(const x86::X86Instruction&, Op&);
BlockEnd build_lea(const x86::X86Instruction&, Op&);
BlockEnd build_push(const x86::X86Instruction&, Op&);
BlockEnd build_pop(const x86::X86Instruction&, Op&);
BlockEnd build_flag(const x86::X86Instruction&, Op&);
BlockEnd build_pushf(const x86::X86Instruction&, Op&);
BlockEnd build_popf(const x86::X86Instruction&, Op&);
BlockEnd build_convert(const x86::X86Instruction&, Op&);
BlockEnd build_nop(const x86::X86Instruction&, Op&);

BlockEnd build_jcc(const x86::X86Instruction&, Op&);
BlockEnd build_jmp(const x86::X86Instruction&, Op&);
BlockEnd build_call(const x86::X86Instruction&, Op&);
BlockEnd build_ret(const x86::X86Instruction&, Op&);
BlockEnd build_loop(const x86::X86Instruction&, Op&);
BlockEnd build_interrupt(const x86::X86Instruction&, Op&);
BlockEnd build_iret(const x86::X86Instruction&, Op&);

BlockEnd build_pusha(const x86::X86Instruction&, Op&);
BlockEnd build_popa(const x86::X86Instruction&, Op&);
BlockEnd build_enter(const x86::X86Instruction&, Op&);
BlockEnd build_leave(const x86::X86Instruction&, Op&);
BlockEnd build_load_far_pointer(const x86::X86Instruction&, Op&);
BlockEnd build_bound(const x86::X86Instruction&, Op&);
BlockEnd build_hlt(const x86::X86Instruction&, Op&);
BlockEnd build_clts(const x86::X86Instruction&, Op&);

// ESC D8-DF to the x87 unit, with the memory operand's linear address.
BlockEnd build_x87(const x86::X86Instruction&, Op&);

BlockEnd build_string(const x86::X86Instruction&, Op&);
BlockEnd build_in(const x86::X86Instruction&, Op&);
BlockEnd build_out(const x86::X86Instruction&, Op&);

BlockEnd build_unary(const x86::X86Instruction&, Op&);
BlockEnd build_imul(const x86::X86Instruction&, Op&);
BlockEnd build_shift(const x86::X86Instruction&, Op&);
BlockEnd build_double_shift(const x86::X86Instruction&, Op&);
BlockEnd build_setcc(const x86::X86Instruction&, Op&);
BlockEnd build_extend(const x86::X86Instruction&, Op&);
BlockEnd build_bit_test(const x86::X86Instruction&, Op&);
BlockEnd build_bit_scan(const x86::X86Instruction&, Op&);
BlockEnd build_bswap(const x86::X86Instruction&, Op&);
BlockEnd build_xadd(const x86::X86Instruction&, Op&);
BlockEnd build_cmpxchg(const x86::X86Instruction&, Op&);
BlockEnd build_cmpxchg8b(const x86::X86Instruction&, Op&);
BlockEnd build_bcd(const x86::X86Instruction&, Op&);
BlockEnd build_salc(const x86::X86Instruction&, Op&);
BlockEnd build_xlat(const x86::X86Instruction&, Op&);
BlockEnd build_cpuid(const x86::X86Instruction&, Op&);
BlockEnd build_rdtsc(const x86::X86Instruction&, Op&);
