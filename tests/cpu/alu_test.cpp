// ADD, OR, ADC, SBB, AND, SUB, XOR, CMP in their six forms and the immediate group.
#include <gtest/gtest.h>

#include <optional>

#include "tests/cpu/instruction_table.h"

namespace {

// The outcome of one operation: OF and AF are absent where the operation keeps them.
struct Outcome {
    // Expected destination value; the byte table holds it as a bare byte, and the rows for byte
    // registers add the untouched upper half themselves.
    std::uint16_t result;
    std::uint8_t CF;
    // An empty AF or OF tells apply_flags to expect the 1 that set_flags_before put there, so a
    // row proves the flag was left alone and not merely that it ended up 0.
    std::optional<std::uint8_t> AF;
    std::uint8_t ZF, SF, PF;
    std::optional<std::uint8_t> OF;
    // False for CMP alone, where the flags change but the destination must still hold d.
    bool stores = true;
};

// Must equal what set_flags_before writes to AF and OF; changing one without the other breaks the
// rows whose outcome leaves either flag empty.
constexpr std::uint8_t kept = 1;  // AF and OF are 1 before every row of the family table

// Operation number = opcode / 8. d = 0x8E, s = 0x75 (bytes); d = 0x8E3C, s = 0x75C5
// (words); CF = 1 before, so ADC adds it and SBB subtracts it.
const Outcome byte_outcomes[8] = {
    {0x03, 1, 1, 0, 0, 1, std::nullopt},          // ADD
    {0xFF, 0, std::nullopt, 0, 1, 1, 0},          // OR
    {0x04, 1, 1, 0, 0, 0, std::nullopt},          // ADC
    {0x18, 0, 0, 0, 0, 1, std::nullopt},          // SBB
    {0x04, 0, std::nullopt, 0, 0, 0, 0},          // AND
    {0x19, 0, 0, 0, 0, 0, std::nullopt},          // SUB
    {0xFB, 0, std::nullopt, 0, 1, 0, 0},          // XOR
    {0x19, 0, 0, 0, 0, 0, std::nullopt, false},   // CMP
};
// Same operation order as the byte table. ADD: 0x8E3C + 0x75C5 = 0x10401, so the word is 0x0401
// with CF = 1; the low nibbles C + 5 carry, so AF = 1; PF looks at the low byte 01 only, one set
// bit, so it is 0.
const Outcome word_outcomes[8] = {
    {0x0401, 1, 1, 0, 0, 0, std::nullopt},
    {0xFFFD, 0, std::nullopt, 0, 1, 0, 0},
    {0x0402, 1, 1, 0, 0, 0, std::nullopt},
    {0x1876, 0, 0, 0, 0, 0, std::nullopt},
    {0x0404, 0, std::nullopt, 0, 0, 0, 0},
    {0x1877, 0, 0, 0, 0, 1, std::nullopt},
    {0xFBF9, 0, std::nullopt, 0, 1, 1, 0},
    {0x1877, 0, 0, 0, 0, 1, std::nullopt, false},
};
// The low bytes 3C + C5 carry into the high byte and 3C - C5 borrows from it, so a word operation
// done as two unconnected bytes would give a wrong result. The outcome tables are worked out from
// these values and must change with them.
constexpr std::uint16_t byte_d = 0x8E, byte_s = 0x75, word_d = 0x8E3C, word_s = 0x75C5;
// The rows spell this address out in their encodings as well, as BX = 0x2000 with displacement
// 0x10 or as the direct address bytes 10 20, so all of them have to change together.
constexpr std::uint16_t operand_offset = 0x2010;  // [BX+0x10] with BX = 0x2000

// Runs first in the setup of the family and group rows. CF = 1 separates ADC from ADD (0x04
// against 0x03) and SBB from SUB (0x18 against 0x19).
void set_flags_before(CpuState& s)
{
    s.CF = 1;
    s.AF = 1;
    s.OF = 1;
}

// Writes all six status flags onto the expected state; the caller then adds the destination
// register, if it changes, and the advance of IP.
void apply_flags(CpuState& s, const Outcome& o)
{
    s.CF = o.CF;
    s.AF = o.AF.value_or(kept);
    s.ZF = o.ZF;
    s.SF = o.SF;
    s.PF = o.PF;
    s.OF = o.OF.value_or(kept);
}

// Low byte first: 0x75C5 becomes C5 at linear and 75 at linear + 1. The second address is plain
// linear + 1, with no wrap at the end of a segment.
std::vector<MemoryByte> word_at(std::uint32_t linear, std::uint16_t value)
{
    return {{linear, static_cast<std::uint8_t>(value)}, {linear + 1, static_cast<std::uint8_t>(value >> 8)}};
}

// The six forms of operation op, each with its own encoding of d and s.
std::vector<InstructionRow> rows_for_operation(unsigned op)
{
    // The operation sits in bits 3 to 5 of the opcode and the form in the low three: SUB is 5, so
    // its forms are 0x28 to 0x2D.
    const auto base = static_cast<std::uint8_t>(op * 8);
    // Local copies, captured by value below, because the lambdas are called after this function
    // has returned.
    const Outcome b = byte_outcomes[op];
    const Outcome w = word_outcomes[op];
    const std::uint32_t mem = ds_address(operand_offset);
    std::vector<InstructionRow> rows;

    // Form 0: [BX+0x10], AL (ModRM 47 10).
    rows.push_back({"form 0 of op " + std::to_string(op), {base, 0x47, 0x10},
                    [](CpuState& s) { set_flags_before(s); s.BX = 0x2000; s.AX = byte_s; },
                    [b](CpuState& s) { apply_flags(s, b); s.IP += 3; },
                    {{mem, static_cast<std::uint8_t>(byte_d)}},
                    {{mem, static_cast<std::uint8_t>(b.stores ? b.result : byte_d)}}});
    // Form 1: [BX+0x10], AX.
    rows.push_back({"form 1 of op " + std::to_string(op), {static_cast<std::uint8_t>(base + 1), 0x47, 0x10},
                    [](CpuState& s) { set_flags_before(s); s.BX = 0x2000; s.AX = word_s; },
                    [w](CpuState& s) { apply_flags(s, w); s.IP += 3; },
                    word_at(mem, word_d), word_at(mem, w.stores ? w.result : word_d)});
    // Form 2: BL, CL (ModRM D9: reg 3, rm 1).
    rows.push_back({"form 2 of op " + std::to_string(op), {static_cast<std::uint8_t>(base + 2), 0xD9},
                    [](CpuState& s) { set_flags_before(s); s.BX = 0x5500 | byte_d; s.CX = 0x6600 | byte_s; },
                    [b](CpuState& s) {
                        apply_flags(s, b);
                        // BH holds 0x55 as a marker, so a byte operation that spills into the
                        // upper half is caught: ADD must give 0x5503, while CMP leaves 0x558E.
                        if (b.stores) s.BX = static_cast<std::uint16_t>(0x5500 | b.result);
                        s.IP += 2;
                    }});
    // Form 3: BX, CX.
    rows.push_back({"form 3 of op " + std::to_string(op), {static_cast<std::uint8_t>(base + 3), 0xD9},
                    [](CpuState& s) { set_flags_before(s); s.BX = word_d; s.CX = word_s; },
                    [w](CpuState& s) {
                        apply_flags(s, w);
                        // The word form replaces BX whole, so no marker is needed. D9 names BX in
                        // its reg field, which is the destination in forms 2 and 3.
                        if (w.stores) s.BX = w.result;
                        s.IP += 2;
                    }});
    // Form 4: AL, imm8; AH is untouched.
    rows.push_back({"form 4 of op " + std::to_string(op), {static_cast<std::uint8_t>(base + 4), byte_s},
                    [](CpuState& s) { set_flags_before(s); s.AX = 0x7700 | byte_d; },
                    [b](CpuState& s) {
                        apply_flags(s, b);
                        if (b.stores) s.AX = static_cast<std::uint16_t>(0x7700 | b.result);
                        s.IP += 2;
                    }});
    // Form 5: AX, imm16.
    rows.push_back({"form 5 of op " + std::to_string(op),
                    {static_cast<std::uint8_t>(base + 5), static_cast<std::uint8_t>(word_s), static_cast<std::uint8_t>(word_s >> 8)},
                    [](CpuState& s) { set_flags_before(s); s.AX = word_d; },
                    [w](CpuState& s) {
                        apply_flags(s, w);
                        if (w.stores) s.AX = w.result;
                        // One opcode byte and two of immediate, with no ModRM byte in the
                        // accumulator forms.
                        s.IP += 3;
                    }});
    return rows;
}

// Group 80 / 81 / 83 with reg = op: CX or CL as the destination (ModRM C1 | op << 3),
// and a memory destination [0x2010] (ModRM 06 | op << 3) for the word forms.
std::vector<InstructionRow> group_rows_for_operation(unsigned op)
{
    const Outcome b = byte_outcomes[op];
    const Outcome w = word_outcomes[op];
    // The reg field selects the operation here, not a register: SUB gives 0xC1 | 5 << 3 = 0xE9,
    // still with CL as the operand.
    const auto reg_form = static_cast<std::uint8_t>(0xC1 | (op << 3));
    // Mod 0 with rm 6 means a 16-bit address follows and no base register is used; CMP gives 0x3E.
    const auto direct_form = static_cast<std::uint8_t>(0x06 | (op << 3));
    const std::uint32_t mem = ds_address(operand_offset);
    std::vector<InstructionRow> rows;
    rows.push_back({"80 reg " + std::to_string(op), {0x80, reg_form, byte_s},
                    [](CpuState& s) { set_flags_before(s); s.CX = 0x3300 | byte_d; },
                    [b](CpuState& s) {
                        apply_flags(s, b);
                        // CH carries the marker 0x33 and must survive the byte operation.
                        if (b.stores) s.CX = static_cast<std::uint16_t>(0x3300 | b.result);
                        s.IP += 3;
                    }});
    // The address bytes come before the immediate, both low byte first, which makes six bytes in
    // all. For CMP the expected memory is word_d again.
    rows.push_back({"81 reg " + std::to_string(op),
                    {0x81, direct_form, 0x10, 0x20, static_cast<std::uint8_t>(word_s), static_cast<std::uint8_t>(word_s >> 8)},
                    [](CpuState& s) { set_flags_before(s); },
                    [w](CpuState& s) { apply_flags(s, w); s.IP += 6; },
                    word_at(mem, word_d), word_at(mem, w.stores ? w.result : word_d)});
    // Opcode 83 has its rows in EdgeCases: its sign-extended byte cannot encode 0x75C5.
    return rows;
}

TEST(AluTable, EveryOperationInEveryForm)
{
    // The bound matches the eight entries of the outcome tables, which op indexes directly.
    for (unsigned op = 0; op < 8; ++op)
        run_rows(rows_for_operation(op));
}

TEST(AluTable, ImmediateGroupEveryOperation)
{
    for (unsigned op = 0; op < 8; ++op)
        run_rows(group_rows_for_operation(op));
}

// Operands chosen at the limits of carry, borrow, sign extension and parity. SBB AL,FF with AL = 0
// and CF = 1 takes away 0x100 in total: AL is 0 again yet CF must be 1, which is lost if FF + 1 is
// first added up in a byte. The immediate FF of opcode 83 counts as FFFF, so 1 - FFFF leaves 2
// with a borrow.
TEST(AluTable, EdgeCases)
{
    // Many setups give a flag the opposite of its expected value, so that an instruction which
    // fails to write it is noticed. A flag the second lambda does not name is expected to keep its
    // earlier value.
    run_rows({
        {"04 01 ADD AL,1 with AL=FF", {0x04, 0x01},
         [](CpuState& s) { s.AX = 0x00FF; s.OF = 1; s.ZF = 0; s.PF = 0; },
         [](CpuState& s) { s.AX = 0; s.CF = 1; s.AF = 1; s.ZF = 1; s.PF = 1; s.SF = 0; s.IP += 2; }},
        {"00 C0 ADD AL,AL with AL=80", {0x00, 0xC0}, [](CpuState& s) { s.AX = 0x0080; s.ZF = 0; },
         [](CpuState& s) { s.AX = 0; s.CF = 1; s.ZF = 1; s.AF = 0; s.PF = 1; s.SF = 0; s.IP += 2; }},
        {"04 01 with AL=7F keeps OF 0", {0x04, 0x01}, [](CpuState& s) { s.AX = 0x007F; },
         [](CpuState& s) { s.AX = 0x0080; s.SF = 1; s.AF = 1; s.ZF = 0; s.PF = 0; s.CF = 0; s.IP += 2; }},
        {"14 00 ADC AL,0 with AL=FF CF=1", {0x14, 0x00}, [](CpuState& s) { s.AX = 0x00FF; s.CF = 1; },
         [](CpuState& s) { s.AX = 0; s.CF = 1; s.AF = 1; s.ZF = 1; s.PF = 1; s.SF = 0; s.IP += 2; }},
        {"1C 00 SBB AL,0 with AL=0 CF=1", {0x1C, 0x00}, [](CpuState& s) { s.CF = 1; },
         [](CpuState& s) { s.AX = 0x00FF; s.CF = 1; s.AF = 1; s.SF = 1; s.PF = 1; s.ZF = 0; s.IP += 2; }},
        {"1C FF SBB AL,FF with AL=0 CF=1", {0x1C, 0xFF}, [](CpuState& s) { s.CF = 1; s.ZF = 0; },
         [](CpuState& s) { s.AX = 0; s.CF = 1; s.ZF = 1; s.AF = 1; s.SF = 0; s.PF = 1; s.IP += 2; }},
        {"3C 05 CMP AL,5 with AL=3", {0x3C, 0x05}, [](CpuState& s) { s.AX = 3; },
         [](CpuState& s) { s.CF = 1; s.AF = 1; s.SF = 1; s.ZF = 0; s.PF = 0; s.IP += 2; }},
        {"29 C0 SUB AX,AX", {0x29, 0xC0}, [](CpuState& s) { s.AX = 0x1234; s.CF = 1; s.SF = 1; s.AF = 1; s.ZF = 0; },
         [](CpuState& s) { s.AX = 0; s.ZF = 1; s.PF = 1; s.CF = 0; s.SF = 0; s.AF = 0; s.IP += 2; }},
        {"24 0F AND AL,0F with AL=F0", {0x24, 0x0F},
         [](CpuState& s) { s.AX = 0x00F0; s.CF = 1; s.OF = 1; s.AF = 1; s.ZF = 0; },
         [](CpuState& s) { s.AX = 0; s.ZF = 1; s.PF = 1; s.CF = 0; s.OF = 0; s.SF = 0; s.IP += 2; }},
        {"05 00 80 ADD AX,8000 with AX=8000 OF=1", {0x05, 0x00, 0x80},
         [](CpuState& s) { s.AX = 0x8000; s.OF = 1; s.ZF = 0; },
         [](CpuState& s) { s.AX = 0; s.CF = 1; s.ZF = 1; s.PF = 1; s.AF = 0; s.SF = 0; s.IP += 3; }},
        {"83 C0 FF ADD AX,FFFF with AX=1", {0x83, 0xC0, 0xFF}, [](CpuState& s) { s.AX = 1; },
         [](CpuState& s) { s.AX = 0; s.CF = 1; s.ZF = 1; s.AF = 1; s.PF = 1; s.SF = 0; s.IP += 3; }},
        {"83 F8 FF CMP AX,FFFF with AX=FFFF", {0x83, 0xF8, 0xFF}, [](CpuState& s) { s.AX = 0xFFFF; s.CF = 1; s.ZF = 0; },
         [](CpuState& s) { s.ZF = 1; s.CF = 0; s.AF = 0; s.SF = 0; s.PF = 1; s.IP += 3; }},
        {"83 E8 FF SUB AX,FFFF with AX=1", {0x83, 0xE8, 0xFF}, [](CpuState& s) { s.AX = 1; },
         [](CpuState& s) { s.AX = 2; s.CF = 1; s.AF = 1; s.ZF = 0; s.SF = 0; s.PF = 0; s.IP += 3; }},
        {"83 F0 80 XOR AX,FF80 with AX=00FF", {0x83, 0xF0, 0x80}, [](CpuState& s) { s.AX = 0x00FF; s.OF = 1; s.CF = 1; },
         [](CpuState& s) { s.AX = 0xFF7F; s.SF = 1; s.CF = 0; s.OF = 0; s.ZF = 0; s.PF = 0; s.IP += 3; }},
        {"0D 00 01 OR AX,0100: PF from the low byte", {0x0D, 0x00, 0x01}, [](CpuState& s) { s.AX = 0; s.PF = 0; },
         [](CpuState& s) { s.AX = 0x0100; s.PF = 1; s.ZF = 0; s.SF = 0; s.CF = 0; s.OF = 0; s.IP += 3; }},
        {"80 3E 34 12 07 CMP byte [1234],7 writes nothing", {0x80, 0x3E, 0x34, 0x12, 0x07},
         [](CpuState&) {}, [](CpuState& s) { s.CF = 0; s.ZF = 0; s.SF = 0; s.AF = 0; s.PF = 0; s.IP += 5; },
         {{ds_address(0x1234), 0x09}}, {}},
        {"83 with a memory destination: ADD word [BX], -1", {0x83, 0x07, 0xFF},
         [](CpuState& s) { s.BX = 0x2000; }, [](CpuState& s) { s.CF = 1; s.AF = 1; s.ZF = 0; s.SF = 0; s.PF = 1; s.IP += 3; },
         {{ds_address(0x2000), 0x01}, {ds_address(0x2001), 0x01}},
         {{ds_address(0x2000), 0x00}, {ds_address(0x2001), 0x01}}},
    });
}

// ADD [BX],AX with the word at 0xAFFFF: the low byte reaches the display, the high
// byte at 0xB0000 only guest memory.
TEST(AluTable, WordStoreStraddlingTheWindowEnd)
{
    reset_machine();
    set_display_buffer(vga_window);
    // A000:FFFF is linear 0xAFFFF, the last byte of the window, so the second byte of the word
    // falls at 0xB0000.
    cpu.DS = 0xA000;
    cpu.BX = 0xFFFF;
    cpu.AX = 0x1234;
    // Cleared so that the 0x34 found later can only come from the store. The sum is 0x1234 only if
    // the guest word started as 0.
    vga_window[0xFFFF] = 0;
    // 01 is the word form with a memory destination; ModRM 07 selects [BX] and AX.
    place_bytes({0x01, 0x07});
    run_one_instruction();
    EXPECT_EQ(guest_memory[0xAFFFF], 0x34);
    EXPECT_EQ(guest_memory[0xB0000], 0x12);
    EXPECT_EQ(vga_window[0xFFFF], 0x34);
    // The high byte's window index would be 0x10000; cut to 16 bits it would land here as 0x12.
    EXPECT_EQ(vga_window[0], 0);
    EXPECT_EQ(cpu.IP, 0x0102);
}

}  // namespace
