/*
 * Moves the unit's control, status, tag and pointer words to and from guest memory, and adjusts
 * the stack's TOP and tags without any arithmetic. One writer per operand size and a single reader
 * share the environment layouts; saving and restoring the whole state add the eight registers
 * behind them. Saving resets the unit only after everything is stored. Restoring fills the
 * registers before it reads the environment, because the tags are worked out from register
 * contents.
 */
#include "cpu/x87/environment.h"

namespace {

// Address bits 19-16 land in bits 15-12, so 0xB8000 gives 0xB000; higher address bits are dropped.
std::uint16_t high_nibble(std::uint32_t linear) { return static_cast<std::uint16_t>(((linear >> 16) & 0xF) << 12); }

unsigned environment_size(const X87Context& c) { return c.operand_32 ? ENVIRONMENT_SIZE_32 : ENVIRONMENT_SIZE; }

void write_environment_16(const FpuState& s, X87Memory& m, std::uint32_t a)
{
    m.write16(a + 0, s.control);
    m.write16(a + 2, s.status);
    m.write16(a + 4, s.tags);
    m.write16(a + 6, static_cast<std::uint16_t>(s.instruction_pointer));
    m.write16(a + 8, static_cast<std::uint16_t>(high_nibble(s.instruction_pointer) | (s.last_opcode & 0x7FF)));
    m.write16(a + 10, static_cast<std::uint16_t>(s.operand_pointer));
    m.write16(a + 12, high_nibble(s.operand_pointer));
}

constexpr std::uint32_t RESERVED_HALF = 0xFFFF0000u;

void write_environment_32(const FpuState& s, X87Memory& m, std::uint32_t a)
{
    m.write32(a + 0, RESERVED_HALF | s.control);
    m.write32(a + 4, RESERVED_HALF | s.status);
    m.write32(a + 8, RESERVED_HALF | s.tags);
    m.write32(a + 12, RESERVED_HALF | (s.instruction_pointer & 0xFFFF));
    // Shifting right first discards the low 16 address bits, which would otherwise run into the
    // opcode field: 0x12345 contributes 0x1000.
    m.write32(a + 16, (s.instruction_pointer >> 16) << 12 | (s.last_opcode & 0x7FFu));
    m.write32(a + 20, RESERVED_HALF | (s.operand_pointer & 0xFFFF));
    m.write32(a + 24, (s.operand_pointer >> 16) << 12);
}

void write_environment(const X87Context& c)
{
    if (c.operand_32)
        write_environment_32(c.fpu, c.memory, c.address);
    else
        write_environment_16(c.fpu, c.memory, c.address);
}

// The tags of registers that are not marked empty follow their contents, whatever the
// loaded word says for them.
void read_environment(const X87Context& c)
{
    FpuState& s = c.fpu;
    X87Memory& m = c.memory;
    const std::uint32_t a = c.address;
    // Fields lie two or four bytes apart, but the control, status and tag words are read as 16
    // bits in both layouts, so the reserved upper halves are ignored.
    const unsigned field = c.operand_32 ? 4 : 2;
    s.control = m.read16(a + 0);
    s.status = m.read16(a + field);
    const std::uint16_t tags = m.read16(a + 2 * field);
    // Only the value 3 (empty) is taken from the loaded word. A register loaded as 0 (valid) but
    // holding 0.0 is tagged zero. The index is the physical number, so the TOP just loaded plays
    // no part.
    for (unsigned p = 0; p < 8; ++p)
        set_physical_tag(s, p, ((tags >> (2 * p)) & 3) == 3 ? Tag::empty : tag_for(s.registers[p]));
    if (c.operand_32) {
        const std::uint32_t opcode_dword = m.read32(a + 16);
        s.instruction_pointer = m.read16(a + 12) | ((opcode_dword >> 12) & 0xFFFF) << 16;
        s.last_opcode = opcode_dword & 0x7FF;
        s.operand_pointer = m.read16(a + 20) | ((m.read32(a + 24) >> 12) & 0xFFFF) << 16;
        return;
    }
    const std::uint16_t opcode_word = m.read16(a + 8);
    // The top nibble returns to bits 19-16: a word of 0xB123 gives 0xB0000, and the opcode is its
    // low 11 bits, 0x123.
    s.instruction_pointer = m.read16(a + 6) | (std::uint32_t{opcode_word} >> 12) << 16;
    s.last_opcode = opcode_word & 0x7FF;
    s.operand_pointer = m.read16(a + 10) | (std::uint32_t{m.read16(a + 12)} >> 12) << 16;
}

}  // namespace

void initialise(X87Context& c) { fpu_init(c.fpu); }

// TOP and the condition codes survive. ES and B go together with the flags they summarise.
void clear_exceptions(X87Context& c) { c.fpu.status &= static_cast<std::uint16_t>(~(fsw::EXCEPTIONS | fsw::SF | fsw::ES | fsw::B)); }

// A flag that the new control word unmasks sets ES and B at once.
void load_control_word(X87Context& c)
{
    c.fpu.control = c.memory.read16(c.address);
    // Passing 0 adds no flag but tests the sticky ones against the new masks.
    raise_exceptions(c.fpu, 0);
}

void store_control_word(X87Context& c) { c.memory.write16(c.address, c.fpu.control); }
void store_status_word(X87Context& c) { c.memory.write16(c.address, c.fpu.status); }
void store_status_word_ax(X87Context& c) { c.ax = c.fpu.status; }

// FNSTENV masks every exception once the environment is stored.
void store_environment(X87Context& c)
{
    write_environment(c);
    c.fpu.control |= fcw::EXCEPTION_MASKS;
}

void load_environment(X87Context& c) { read_environment(c); }

void save_state(X87Context& c)
{
    FpuState& s = c.fpu;
    write_environment(c);
    // Registers go out in stack order, ST(0) first, whatever their tags. With the 14-byte
    // environment ST(2) lies at offset 34. The reset has to follow, since it sets TOP to 0 and
    // st() would then pick other registers.
    for (unsigned i = 0; i < 8; ++i)
        Real80::store(c.memory, c.address + environment_size(c) + 10 * i, st(s, i), 0);
    fpu_init(s);
}

// The registers come first, so that the tags that the environment keeps follow them.
void restore_state(X87Context& c)
{
    FpuState& s = c.fpu;
    const unsigned status_at = c.operand_32 ? 4 : 2;
    // TOP comes from the image in memory because the live status word still holds the old one.
    // With TOP 6, ST(3) goes to R1.
    const unsigned top = (c.memory.read16(c.address + status_at) & fsw::TOP_MASK) >> fsw::TOP_SHIFT;
    for (unsigned i = 0; i < 8; ++i)
        s.registers[(top + i) & 7] = Real80::load(c.memory, c.address + environment_size(c) + 10 * i).value;
    read_environment(c);
}

void free_register(X87Context& c) { set_physical_tag(c.fpu, physical_index(c.fpu, c.sti()), Tag::empty); }

void free_register_and_pop(X87Context& c)
{
    free_register(c);
    fpu_pop(c.fpu);
}

// TOP moves, the tags stay: a register does not become empty or full by it.
void increment_top(X87Context& c)
{
    // set_fpu_top keeps three bits, so TOP 7 wraps to 0.
    set_fpu_top(c.fpu, fpu_top(c.fpu) + 1);
    set_condition(c.fpu, fsw::C1, false);
}

void decrement_top(X87Context& c)
{
    set_fpu_top(c.fpu, fpu_top(c.fpu) - 1);
    set_condition(c.fpu, fsw::C1, false);
}

void no_operation(X87Context&) {}
