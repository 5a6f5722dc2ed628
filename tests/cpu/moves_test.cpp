// Moves, the stack, the conditional jumps, NOP, RET and the flag instructions.
#include <gtest/gtest.h>

#include "tests/cpu/instruction_table.h"

namespace {

// Checks single instructions mostly through tables: a row sets up the CPU, and run_rows compares
// the outcome with the expected registers, flags and memory. Regular opcode groups get their rows
// from loops over the register number or the condition, and special cases are written out. Tests
// that need two instructions in a row, or a look at the state in between, drive the shared cpu
// themselves: reset_machine, then registers and place_bytes, then run_one_instruction. Stack
// addresses here assume that SS still holds LOAD_SEGMENT.
std::uint32_t stack_address(std::uint32_t offset) { return linear_address(LOAD_SEGMENT, offset); }

// Low byte first: BEEF becomes EF at the address and BE one above. The second address is linear +
// 1 with no wrap at the segment's end, which the row with SP=1 relies on.
std::vector<MemoryByte> word_at(std::uint32_t linear, std::uint16_t value)
{
    return {{linear, static_cast<std::uint8_t>(value)}, {linear + 1, static_cast<std::uint8_t>(value >> 8)}};
}

// The rows start from SP = FFFE, so a push lands at FFFC and a pop from FFFC ends at FFFE again.
TEST(MovesTable, PushAndPopEveryWordRegister)
{
    std::vector<InstructionRow> rows;
    for (unsigned r = 0; r < 8; ++r) {
        // The shared rows would clash with SP as the operand, since their setup loads the register
        // and their result fixes SP.
        if (r == 4)
            continue;  // SP has its own rows
        // A different value for each register, 1122 for AX up to 8822 for DI, so that using the
        // wrong register shows.
        const auto value = static_cast<std::uint16_t>(0x1100 * (r + 1) + 0x22);
        // The word stands in the last list, memory expected after the run. The pushed register is
        // not in the expected change, so it must keep its value.
        rows.push_back({"PUSH register " + std::to_string(r), {static_cast<std::uint8_t>(0x50 + r)},
                        [r, value](CpuState& s) { *word_register_in(s, r) = value; },
                        [](CpuState& s) { s.SP = 0xFFFC; s.IP += 1; }, {}, word_at(stack_address(0xFFFC), value)});
        // Here the word is in the list before it, memory placed before the run, and the empty last
        // list expects no writes.
        rows.push_back({"POP register " + std::to_string(r), {static_cast<std::uint8_t>(0x58 + r)},
                        [](CpuState& s) { s.SP = 0xFFFC; },
                        [r, value](CpuState& s) { *word_register_in(s, r) = value; s.SP = 0xFFFE; s.IP += 1; },
                        word_at(stack_address(0xFFFC), value), {}});
    }
    run_rows(rows);
}

TEST(MovesTable, StackEdgeCases)
{
    // SP wraps at 16 bits, but the second byte of a word does not: with SP=1 the push goes to
    // FFFF, and its high byte to 15860+10000 = 25860. PUSH SP stores the value after the
    // decrement, 0FFE from 1000. POP SP loads the word and then adds 2, so 1234 ends as 1236. The
    // byte immediate of 6A is zero-extended, so 80 pushes 0080 and not FF80. POP SS must finish
    // its read before SS changes, as the word lies in the old segment.
    run_rows({
        {"PUSH AX with SP=0 wraps SP, bytes at FFFE and FFFF", {0x50},
         [](CpuState& s) { s.SP = 0; s.AX = 0xBEEF; }, [](CpuState& s) { s.SP = 0xFFFE; s.IP += 1; },
         {}, word_at(stack_address(0xFFFE), 0xBEEF)},
        {"PUSH AX with SP=1: high byte at SS*16+0x10000", {0x50},
         [](CpuState& s) { s.SP = 0x0001; s.AX = 0xBEEF; }, [](CpuState& s) { s.SP = 0xFFFF; s.IP += 1; },
         {}, word_at(stack_address(0xFFFF), 0xBEEF)},
        {"POP AX with SP=FFFE wraps to 0", {0x58}, [](CpuState&) {},
         [](CpuState& s) { s.AX = 0x4321; s.SP = 0x0000; s.IP += 1; }, word_at(stack_address(0xFFFE), 0x4321), {}},
        {"PUSH SP pushes the decremented SP", {0x54}, [](CpuState& s) { s.SP = 0x1000; },
         [](CpuState& s) { s.SP = 0x0FFE; s.IP += 1; }, {}, word_at(stack_address(0x0FFE), 0x0FFE)},
        {"POP SP ends two above the popped word", {0x5C}, [](CpuState& s) { s.SP = 0x2000; },
         [](CpuState& s) { s.SP = 0x1236; s.IP += 1; }, word_at(stack_address(0x2000), 0x1234), {}},
        {"PUSH ES", {0x06}, [](CpuState& s) { s.ES = 0xA000; }, [](CpuState& s) { s.SP = 0xFFFC; s.IP += 1; },
         {}, word_at(stack_address(0xFFFC), 0xA000)},
        {"PUSH CS", {0x0E}, [](CpuState&) {}, [](CpuState& s) { s.SP = 0xFFFC; s.IP += 1; },
         {}, word_at(stack_address(0xFFFC), LOAD_SEGMENT)},
        {"PUSH SS", {0x16}, [](CpuState&) {}, [](CpuState& s) { s.SP = 0xFFFC; s.IP += 1; },
         {}, word_at(stack_address(0xFFFC), LOAD_SEGMENT)},
        {"PUSH DS", {0x1E}, [](CpuState& s) { s.DS = 0x2222; }, [](CpuState& s) { s.SP = 0xFFFC; s.IP += 1; },
         {}, word_at(stack_address(0xFFFC), 0x2222)},
        {"POP ES", {0x07}, [](CpuState& s) { s.SP = 0xFFFC; },
         [](CpuState& s) { s.ES = 0xA000; s.SP = 0xFFFE; s.IP += 1; }, word_at(stack_address(0xFFFC), 0xA000), {}},
        {"POP DS", {0x1F}, [](CpuState& s) { s.SP = 0xFFFC; },
         [](CpuState& s) { s.DS = 0x3333; s.SP = 0xFFFE; s.IP += 1; }, word_at(stack_address(0xFFFC), 0x3333), {}},
        {"POP SS reads both bytes with the old SS", {0x17}, [](CpuState& s) { s.SP = 0xFFFC; },
         [](CpuState& s) { s.SS = 0x2000; s.SP = 0xFFFE; s.IP += 1; }, word_at(stack_address(0xFFFC), 0x2000), {}},
        {"68 PUSH imm16", {0x68, 0x34, 0x12}, [](CpuState&) {}, [](CpuState& s) { s.SP = 0xFFFC; s.IP += 3; },
         {}, word_at(stack_address(0xFFFC), 0x1234)},
        {"6A 80 pushes 0x0080", {0x6A, 0x80}, [](CpuState&) {}, [](CpuState& s) { s.SP = 0xFFFC; s.IP += 2; },
         {}, word_at(stack_address(0xFFFC), 0x0080)},
        {"6A 7F pushes 0x007F", {0x6A, 0x7F}, [](CpuState&) {}, [](CpuState& s) { s.SP = 0xFFFC; s.IP += 2; },
         {}, word_at(stack_address(0xFFFC), 0x007F)},
    });
}

TEST(MovesTable, PushaThenPopa)
{
    reset_machine();
    cpu.AX = 0xA1A1; cpu.CX = 0xC1C1; cpu.DX = 0xD1D1; cpu.BX = 0xB1B1;
    cpu.BP = 0xB2B2; cpu.SI = 0x5151; cpu.DI = 0xD2D2;
    // Both instructions go in at once, so the second run carries on at 0101 with the stack the
    // first one left.
    place_bytes({0x60, 0x61});
    run_one_instruction();
    // Eight words are 16 bytes: FFFE - 10 hex = FFEE.
    EXPECT_EQ(cpu.SP, 0xFFEE);
    EXPECT_EQ(cpu.IP, 0x0101);
    // AX was pushed first and so lies highest, DI lowest. The slot at FFF4 holds SP as it was
    // before the first push, FFFE.
    const std::pair<std::uint32_t, std::uint16_t> slots[] = {
        {0xFFFC, 0xA1A1}, {0xFFFA, 0xC1C1}, {0xFFF8, 0xD1D1}, {0xFFF6, 0xB1B1},
        {0xFFF4, 0xFFFE}, {0xFFF2, 0xB2B2}, {0xFFF0, 0x5151}, {0xFFEE, 0xD2D2}};
    for (const auto& [offset, value] : slots)
        EXPECT_EQ(read_word(stack_address(offset)), value) << std::hex << offset;

    write_word(stack_address(0xFFF4), 0x0BAD);  // the SP slot is read and dropped
    // Cleared so that the values checked below can only come from the stack. SP is left alone
    // because POPA needs it.
    cpu.AX = cpu.CX = cpu.DX = cpu.BX = cpu.BP = cpu.SI = cpu.DI = 0;
    const CpuState flags_before = cpu;
    run_one_instruction();
    // SP comes from counting eight words up from FFEE. Had the fifth slot been loaded, it would
    // follow from 0BAD instead.
    EXPECT_EQ(cpu.SP, 0xFFFE);
    EXPECT_EQ(cpu.IP, 0x0102);
    EXPECT_EQ(cpu.AX, 0xA1A1); EXPECT_EQ(cpu.CX, 0xC1C1); EXPECT_EQ(cpu.DX, 0xD1D1);
    EXPECT_EQ(cpu.BX, 0xB1B1); EXPECT_EQ(cpu.BP, 0xB2B2); EXPECT_EQ(cpu.SI, 0x5151);
    EXPECT_EQ(cpu.DI, 0xD2D2);
    EXPECT_EQ(cpu.ZF, flags_before.ZF);
}

// Each condition with flags that make it true and flags that make it false.
struct JumpCase {
    std::uint8_t opcode;
    // Each function sets all five flags that the conditions can test, so a case does not depend on
    // the flags left by the reset.
    std::function<void(CpuState&)> taken_flags, not_taken_flags;
};

// Each case gives three rows: taken with a positive displacement, taken with a negative one, and
// not taken.
TEST(MovesTable, SixteenConditionalJumps)
{
    // The arguments are in the order CF, ZF, SF, OF, PF. The returned function copies them, since
    // it runs long after this call has ended.
    const auto flags = [](std::uint8_t cf, std::uint8_t zf, std::uint8_t sf, std::uint8_t of, std::uint8_t pf) {
        return [=](CpuState& s) { s.CF = cf; s.ZF = zf; s.SF = sf; s.OF = of; s.PF = pf; };
    };
    // For conditions on a single flag, the other flags take the opposite value: JO is taken with
    // OF alone set and not taken with everything but OF set, so testing the wrong flag fails.
    // Conditions on two or three flags have two entries. JL, for example, is taken both with SF=1,
    // OF=0 and with SF=0, OF=1, and refused with both flags set and both clear.
    const JumpCase cases[] = {
        {0x70, flags(0, 0, 0, 1, 0), flags(1, 1, 1, 0, 1)},  // JO
        {0x71, flags(1, 1, 1, 0, 1), flags(0, 0, 0, 1, 0)},  // JNO
        {0x72, flags(1, 0, 0, 0, 0), flags(0, 1, 1, 1, 1)},  // JB
        {0x73, flags(0, 1, 1, 1, 1), flags(1, 0, 0, 0, 0)},  // JNB
        {0x74, flags(0, 1, 0, 0, 0), flags(1, 0, 1, 1, 1)},  // JZ
        {0x75, flags(1, 0, 1, 1, 1), flags(0, 1, 0, 0, 0)},  // JNZ
        {0x76, flags(0, 1, 0, 0, 0), flags(0, 0, 1, 1, 1)},  // JBE by ZF
        {0x76, flags(1, 0, 0, 0, 0), flags(0, 0, 0, 0, 0)},  // JBE by CF
        {0x77, flags(0, 0, 1, 1, 1), flags(1, 0, 0, 0, 0)},  // JNBE
        {0x77, flags(0, 0, 0, 0, 0), flags(0, 1, 0, 0, 0)},  // JNBE against ZF
        {0x78, flags(0, 0, 1, 0, 0), flags(1, 1, 0, 1, 1)},  // JS
        {0x79, flags(1, 1, 0, 1, 1), flags(0, 0, 1, 0, 0)},  // JNS
        {0x7A, flags(0, 0, 0, 0, 1), flags(1, 1, 1, 1, 0)},  // JP
        {0x7B, flags(1, 1, 1, 1, 0), flags(0, 0, 0, 0, 1)},  // JNP
        {0x7C, flags(0, 0, 1, 0, 0), flags(0, 0, 1, 1, 0)},  // JL: SF != OF
        {0x7C, flags(0, 0, 0, 1, 0), flags(0, 0, 0, 0, 0)},
        {0x7D, flags(0, 0, 1, 1, 0), flags(0, 0, 0, 1, 0)},  // JNL: SF == OF
        {0x7D, flags(1, 1, 0, 0, 1), flags(1, 1, 1, 0, 1)},
        {0x7E, flags(0, 1, 0, 0, 0), flags(0, 0, 0, 0, 0)},  // JLE: ZF = 1 with SF = OF is taken
        {0x7E, flags(0, 0, 1, 0, 0), flags(0, 0, 1, 1, 0)},
        {0x7F, flags(0, 0, 0, 0, 0), flags(0, 1, 0, 0, 0)},  // JNLE
        {0x7F, flags(0, 0, 1, 1, 0), flags(0, 0, 1, 0, 0)},
    };
    std::vector<InstructionRow> rows;
    for (const JumpCase& c : cases) {
        // The opcode appears in decimal, so 70 hex reads "Jcc 112". Opcodes with two entries
        // produce the same names twice.
        const std::string name = "Jcc " + std::to_string(c.opcode);
        // The displacement counts from the end of the two-byte instruction: 0100+2+10 = 0112.
        rows.push_back({name + " taken forward", {c.opcode, 0x10}, c.taken_flags, [](CpuState& s) { s.IP += 0x12; }});
        // Jump displacements are signed, unlike the disp8 of a memory operand: F0 is -16, so 0100
        // goes to 00F2.
        rows.push_back({name + " taken backward", {c.opcode, 0xF0}, c.taken_flags,
                        [](CpuState& s) { s.IP = static_cast<std::uint16_t>(s.IP + 2 - 0x10); }});
        rows.push_back({name + " not taken", {c.opcode, 0x10}, c.not_taken_flags, [](CpuState& s) { s.IP += 2; }});
    }
    run_rows(rows);
}

TEST(MovesTable, JumpEdgeCases)
{
    // FE is -2 and cancels the instruction's own length, so the first row expects no change at
    // all; it relies on ZF being set from the start. FFFE+2+10 = 10010 must be cut to 0010, as IP
    // has 16 bits. In the last row ZF holds 2, and JNZ must treat it as set and fall through.
    run_rows({
        {"74 FE with ZF=1 jumps to itself", {0x74, 0xFE}, [](CpuState&) {}, [](CpuState&) {}},
        {"74 FE with ZF=0 falls through", {0x74, 0xFE}, [](CpuState& s) { s.ZF = 0; }, [](CpuState& s) { s.IP += 2; }},
        {"74 10 at FFFE wraps within CS", {0x74, 0x10}, [](CpuState& s) { s.IP = 0xFFFE; },
         [](CpuState& s) { s.IP = 0x0010; }},
        {"75 with a flag byte other than 1 counts as set", {0x75, 0x10}, [](CpuState& s) { s.ZF = 2; },
         [](CpuState& s) { s.IP += 2; }},
    });
}

TEST(MovesTable, MovesAndExchange)
{
    // The rows reach this one address in several ways: BX=1234, the direct address 1234, and
    // BX=1224 plus 10.
    const std::uint32_t m = ds_address(0x1234);
    // The linear address of A000:0020, which the last row reaches with DS=A000 and BX=20.
    const std::uint32_t window = 0xA0000 + 0x20;
    // Byte moves start with a known value in the other half of the register, which must survive:
    // loading 77 into AL turns FF00 into FF77. XCHG with memory fills both memory lists, as the
    // old byte is read and the new one written. After MOV CS, IP still advances by 2, but within
    // the new segment.
    run_rows({
        {"88 C4 MOV AH,AL", {0x88, 0xC4}, [](CpuState& s) { s.AX = 0x0012; }, [](CpuState& s) { s.AX = 0x1212; s.IP += 2; }},
        {"88 07 MOV [BX],AL", {0x88, 0x07}, [](CpuState& s) { s.AX = 0x0099; s.BX = 0x1234; },
         [](CpuState& s) { s.IP += 2; }, {}, {{m, 0x99}}},
        {"89 C1 MOV CX,AX", {0x89, 0xC1}, [](CpuState& s) { s.AX = 0x5678; }, [](CpuState& s) { s.CX = 0x5678; s.IP += 2; }},
        {"89 06 34 12 MOV [1234],AX", {0x89, 0x06, 0x34, 0x12}, [](CpuState& s) { s.AX = 0x5678; },
         [](CpuState& s) { s.IP += 4; }, {}, word_at(m, 0x5678)},
        {"8A 47 10 MOV AL,[BX+10]", {0x8A, 0x47, 0x10}, [](CpuState& s) { s.BX = 0x1224; s.AX = 0xFF00; },
         [](CpuState& s) { s.AX = 0xFF77; s.IP += 3; }, {{m, 0x77}}, {}},
        {"8B 06 34 12 MOV AX,[1234]", {0x8B, 0x06, 0x34, 0x12}, [](CpuState&) {},
         [](CpuState& s) { s.AX = 0xBEEF; s.IP += 4; }, word_at(m, 0xBEEF), {}},
        {"8C C8 MOV AX,CS", {0x8C, 0xC8}, [](CpuState&) {}, [](CpuState& s) { s.AX = LOAD_SEGMENT; s.IP += 2; }},
        {"8C 06 34 12 MOV [1234],ES", {0x8C, 0x06, 0x34, 0x12}, [](CpuState& s) { s.ES = 0xA000; },
         [](CpuState& s) { s.IP += 4; }, {}, word_at(m, 0xA000)},
        {"8E C0 MOV ES,AX", {0x8E, 0xC0}, [](CpuState& s) { s.AX = 0xA000; }, [](CpuState& s) { s.ES = 0xA000; s.IP += 2; }},
        {"8E D8 MOV DS,AX", {0x8E, 0xD8}, [](CpuState& s) { s.AX = 0x2000; }, [](CpuState& s) { s.DS = 0x2000; s.IP += 2; }},
        {"8E D0 MOV SS,AX", {0x8E, 0xD0}, [](CpuState& s) { s.AX = 0x3000; }, [](CpuState& s) { s.SS = 0x3000; s.IP += 2; }},
        {"8E C8 MOV CS,AX goes on at the new CS", {0x8E, 0xC8}, [](CpuState& s) { s.AX = 0x4000; },
         [](CpuState& s) { s.CS = 0x4000; s.IP += 2; }},
        {"8E 06 34 12 MOV ES,[1234]", {0x8E, 0x06, 0x34, 0x12}, [](CpuState&) {},
         [](CpuState& s) { s.ES = 0xB800; s.IP += 4; }, word_at(m, 0xB800), {}},
        {"B8 34 12 MOV AX,1234", {0xB8, 0x34, 0x12}, [](CpuState&) {}, [](CpuState& s) { s.AX = 0x1234; s.IP += 3; }},
        {"B4 12 MOV AH,12 sets AH only", {0xB4, 0x12}, [](CpuState& s) { s.AX = 0x0056; },
         [](CpuState& s) { s.AX = 0x1256; s.IP += 2; }},
        {"86 07 XCHG AL,[BX]", {0x86, 0x07}, [](CpuState& s) { s.AX = 0x0011; s.BX = 0x1234; },
         [](CpuState& s) { s.AX = 0x0022; s.IP += 2; }, {{m, 0x22}}, {{m, 0x11}}},
        {"86 C4 XCHG AL,AH", {0x86, 0xC4}, [](CpuState& s) { s.AX = 0x1122; }, [](CpuState& s) { s.AX = 0x2211; s.IP += 2; }},
        {"86 C0 XCHG AL,AL changes nothing", {0x86, 0xC0}, [](CpuState& s) { s.AX = 0x1122; }, [](CpuState& s) { s.IP += 2; }},
        {"86 07 XCHG with the byte in the VGA window", {0x86, 0x07},
         [](CpuState& s) { s.AX = 0x0011; s.DS = 0xA000; s.BX = 0x20; },
         [](CpuState& s) { s.AX = 0x0033; s.IP += 2; }, {{window, 0x33}}, {{window, 0x11}}},
    });

    std::vector<InstructionRow> immediates;
    // Unlike the push and pop loop, this one includes register 4: MOV does not use the stack, so
    // SP is an operand like the others.
    for (unsigned r = 0; r < 8; ++r) {
        // All four words start as 1111, so the half that must not change is visible.
        immediates.push_back({"MOV byte register imm " + std::to_string(r), {static_cast<std::uint8_t>(0xB0 + r), 0x5A},
                              [](CpuState& s) { s.AX = s.CX = s.DX = s.BX = 0x1111; },
                              [r](CpuState& s) {
                                  // Byte registers 0 to 3 are the low halves of AX, CX, DX and BX,
                                  // and 4 to 7 the high halves of the same words. Register 6 is
                                  // therefore the high half of word 2, DX: 1111 becomes 5A11,
                                  // while register 2 makes it 115A.
                                  std::uint16_t* word = word_register_in(s, r & 3);
                                  *word = r < 4 ? static_cast<std::uint16_t>((*word & 0xFF00) | 0x5A)
                                                : static_cast<std::uint16_t>((*word & 0x00FF) | 0x5A00);
                                  s.IP += 2;
                              }});
        immediates.push_back({"MOV word register imm " + std::to_string(r), {static_cast<std::uint8_t>(0xB8 + r), 0xCD, 0xAB},
                              [](CpuState&) {},
                              [r](CpuState& s) { *word_register_in(s, r) = 0xABCD; s.IP += 3; }});
    }
    run_rows(immediates);
}

TEST(MovesTable, FlagInstructionsAndNop)
{
    // Each flag row begins with the flag opposite to its result, so an instruction that did
    // nothing would fail. Rows with an empty setup rely on CF, IF and DF being 0 at the start.
    run_rows({
        {"90 NOP", {0x90}, [](CpuState&) {}, [](CpuState& s) { s.IP += 1; }},
        {"F5 CMC sets", {0xF5}, [](CpuState&) {}, [](CpuState& s) { s.CF = 1; s.IP += 1; }},
        {"F5 CMC clears", {0xF5}, [](CpuState& s) { s.CF = 1; }, [](CpuState& s) { s.CF = 0; s.IP += 1; }},
        {"FA CLI", {0xFA}, [](CpuState& s) { s.IF = 1; }, [](CpuState& s) { s.IF = 0; s.IP += 1; }},
        {"FB STI", {0xFB}, [](CpuState&) {}, [](CpuState& s) { s.IF = 1; s.IP += 1; }},
        {"FC CLD", {0xFC}, [](CpuState& s) { s.DF = 1; }, [](CpuState& s) { s.DF = 0; s.IP += 1; }},
        {"FD STD", {0xFD}, [](CpuState&) {}, [](CpuState& s) { s.DF = 1; s.IP += 1; }},
    });
}

TEST(MovesTable, CmcTwiceRestoresCarry)
{
    reset_machine();
    // CF goes from 1 to 0 and back to 1, and the second CMC must work on what the first one left.
    cpu.CF = 1;
    place_bytes({0xF5, 0xF5});
    run_one_instruction();
    run_one_instruction();
    EXPECT_EQ(cpu.CF, 1);
    EXPECT_EQ(cpu.IP, 0x0102);
}

TEST(MovesTable, RetOnlyRequestsTheStop)
{
    reset_machine();
    // A return address is waiting on the stack, so a RET that really popped would show as SP=FFFE
    // and IP=1234.
    cpu.SP = 0xFFFC;
    write_word(stack_address(0xFFFC), 0x1234);
    place_bytes({0xC3});
    // Both copies are taken after the setup and just before the run, so any difference is the work
    // of RET.
    const CpuState before = cpu;
    const std::vector<std::uint8_t> memory_before = memory_copy();
    run_one_instruction();
    EXPECT_EQ(stop_request, 1);
    // This covers IP as well: it must still point at the RET, not behind it.
    expect_same_state(cpu, before);
    expect_same_memory(memory_before);
}

}  // namespace
