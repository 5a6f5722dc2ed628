// Decoding guest bytes into operations: the cursor over the instruction bytes, the
// ModRM byte and its address forms, and the choice of a handler compiled for the
// operand forms that were found.
#pragma once

#include <cstdint>

#include "cpu/engine/decoded_block.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/op_handlers.h"
#include "cpu/engine/operands.h"

// Reads instruction bytes at CS:pos; pos wraps within the segment like IP.
struct DecodeCursor {
    std::uint16_t cs;
    std::uint16_t pos;
    std::uint32_t reads = 0;  // bytes read so far, for the decoded span

    std::uint8_t next()
    {
        ++reads;
        return guest_memory[linear_address(cs, pos++)];
    }
    Word next_word()
    {
        const Word low = next();
        return static_cast<Word>(low | (next() << 8));
    }
    template <OperandWidth T>
    T next_immediate()
    {
        if constexpr (std::is_same_v<T, Byte>)
            return next();
        else
            return next_word();
    }
};

// An opcode's decoder fills in the operation's handler and operands, leaves the cursor
// after the instruction's last byte, and says whether the block ends after it.
enum class BlockEnd { no, yes };
using Decoder = BlockEnd (*)(DecodeCursor&, Op&);

struct ModRM {
    std::uint8_t mod, reg, rm;
};

inline ModRM split_modrm(std::uint8_t byte)
{
    return {static_cast<std::uint8_t>(byte >> 6), static_cast<std::uint8_t>((byte >> 3) & 7),
            static_cast<std::uint8_t>(byte & 7)};
}

// The r/m operand as decoded: a register, or one of the address forms with its
// displacement (zero-extended: disp8 0xFE adds 254, disp16 0xFEC0 adds 65,216).
struct RmForm {
    bool is_register;
    Address address;
    unsigned field;
};

template <OperandWidth T>
inline RmForm decode_rm(DecodeCursor& c, const ModRM& m, Op& op)
{
    constexpr Address forms[8] = {Address::bx_si, Address::bx_di, Address::bp_si, Address::bp_di,
                                  Address::si,    Address::di,    Address::bp,    Address::bx};
    switch (m.mod) {
    case 0:
        if (m.rm == 6) {
            op.disp = c.next_word();
            return {false, Address::direct, m.rm};
        }
        op.disp = 0;
        return {false, forms[m.rm], m.rm};
    case 1: op.disp = c.next(); return {false, forms[m.rm], m.rm};
    case 2: op.disp = c.next_word(); return {false, forms[m.rm], m.rm};
    default: op.rm = m.rm; return {true, Address::bx, m.rm};
    }
}

// A register operand named by field F, as an operand form compiled for that register.
template <OperandWidth T, Field F, class Then>
inline Handler with_register(unsigned field, Then then)
{
    switch (field & 7) {
    case 0: return then.template operator()<FixedRegister<T, 0>>();
    case 1: return then.template operator()<FixedRegister<T, 1>>();
    case 2: return then.template operator()<FixedRegister<T, 2>>();
    case 3: return then.template operator()<FixedRegister<T, 3>>();
    case 4: return then.template operator()<FixedRegister<T, 4>>();
    case 5: return then.template operator()<FixedRegister<T, 5>>();
    case 6: return then.template operator()<FixedRegister<T, 6>>();
    default: return then.template operator()<FixedRegister<T, 7>>();
    }
}

// The r/m operand as an operand form.
template <OperandWidth T, class Then>
inline Handler with_rm(const RmForm& f, Then then)
{
    if (f.is_register)
        return with_register<T, Field::rm>(f.field, then);
    switch (f.address) {
    case Address::bx_si: return then.template operator()<MemoryOperand<T, Address::bx_si>>();
    case Address::bx_di: return then.template operator()<MemoryOperand<T, Address::bx_di>>();
    case Address::bp_si: return then.template operator()<MemoryOperand<T, Address::bp_si>>();
    case Address::bp_di: return then.template operator()<MemoryOperand<T, Address::bp_di>>();
    case Address::si: return then.template operator()<MemoryOperand<T, Address::si>>();
    case Address::di: return then.template operator()<MemoryOperand<T, Address::di>>();
    case Address::bp: return then.template operator()<MemoryOperand<T, Address::bp>>();
    case Address::bx: return then.template operator()<MemoryOperand<T, Address::bx>>();
    case Address::direct: return then.template operator()<MemoryOperand<T, Address::direct>>();
    }
    return nullptr;
}

// The register named by the ModRM reg field, recorded in the operation.
inline void decode_reg(const ModRM& m, Op& op)
{
    op.reg = m.reg;
}

template <class Instruction>
constexpr Handler handler_of = &op_fn<Instruction>;

// Operations that do nothing but move IP; a memory operand is loaded and dropped.
struct NoOperation {
    static void execute(const Op&, Live&) {}
};
