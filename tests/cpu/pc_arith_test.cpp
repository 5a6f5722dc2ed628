// The -x machine's multiply, divide and decimal-adjust instructions: signed IMUL, the
// flags of the products, DIV and IDIV with interrupt 0 through the vector table.
#include <gtest/gtest.h>

#include "cpu/engine/execute.h"
#include "cpu/engine/run_stats.h"
#include "tests/cpu/pc_instruction_table.h"

namespace {

// Checks arithmetic results and flags with tables of PcState rows passed to run_pc_rows, and the
// handling of divide faults with short programs run by the engine. In a row, flags() replaces the
// arithmetic flags with the letters given, and an expected change that does not call it requires
// the flags to stay as set up. set32 takes the register number: 0 is EAX, 2 EDX and 3 EBX. The
// engine tests go through run_block_to_interrupt_0, which works on the global machine, so they
// also have to clear up the decoded code they leave behind.
TEST(PcArithTable, Multiplies)
{
    // CF and OF are set when the product does not fit the low half. Signed, -1 * -128 = 128 is too
    // big for a byte and sets them, while -2 * 3 = -6 does not. SF, ZF and PF follow the low half
    // alone: 80 * 2 = 0100 counts as zero because AL is 00. NEG of 80 gives 80 again, which is the
    // overflow case, and TEST clears CF and OF.
    run_pc_rows({
        {"F6 MUL BL: a high half sets CF and OF", {0xF6, 0xE3}, [](PcState& s) { s.c.AX = 0x80; s.c.BX = 2; },
         [](PcState& s) { s.c.AX = 0x0100; flags(s, "COZP"); }},
        {"F6 IMUL BL: -128 * 2", {0xF6, 0xEB}, [](PcState& s) { s.c.AX = 0x80; s.c.BX = 2; },
         [](PcState& s) { s.c.AX = 0xFF00; flags(s, "COZP"); }},
        {"F6 IMUL BL: -1 * -128 does not fit", {0xF6, 0xEB}, [](PcState& s) { s.c.AX = 0xFF; s.c.BX = 0x80; },
         [](PcState& s) { s.c.AX = 0x0080; flags(s, "COS"); }},
        {"F6 IMUL BL: -2 * 3 fits", {0xF6, 0xEB}, [](PcState& s) { s.c.AX = 0xFE; s.c.BX = 3; flags(s, "CO"); },
         [](PcState& s) { s.c.AX = 0xFFFA; flags(s, "SP"); }},
        {"F7 MUL BX into DX:AX", {0xF7, 0xE3}, [](PcState& s) { s.c.AX = 0xFFFF; s.c.BX = 0xFFFF; },
         [](PcState& s) { s.c.AX = 1; s.c.DX = 0xFFFE; flags(s, "CO"); }},
        {"F7 IMUL word [BX]", {0xF7, 0x2F}, [](PcState& s) { s.c.AX = 0xFFFF; s.c.BX = 0x0200; },
         [](PcState& s) { s.c.AX = 0x0003; s.c.DX = 0; flags(s, "P"); },
         {{ds_address(0x200), 0xFD}, {ds_address(0x201), 0xFF}}},
        {"66 F7 IMUL EBX: -2^31 * -1", {0x66, 0xF7, 0xEB},
         [](PcState& s) { s.set32(0, 0x80000000); s.set32(2, 0x12345678); s.set32(3, 0xFFFFFFFF); },
         [](PcState& s) { s.set32(0, 0x80000000); s.set32(2, 0); flags(s, "COSP"); }},
        {"66 F7 MUL EBX", {0x66, 0xF7, 0xE3}, [](PcState& s) { s.set32(0, 0xFFFFFFFF); s.set32(3, 0xFFFFFFFF); },
         [](PcState& s) { s.set32(0, 1); s.set32(2, 0xFFFFFFFE); flags(s, "CO"); }},
        {"0F AF IMUL AX,BX", {0x0F, 0xAF, 0xC3}, [](PcState& s) { s.c.AX = 0x0100; s.c.BX = 0x0100; },
         [](PcState& s) { s.c.AX = 0; flags(s, "COZP"); }},
        {"6B IMUL AX,BX,-3", {0x6B, 0xC3, 0xFD}, [](PcState& s) { s.c.BX = 5; },
         [](PcState& s) { s.c.AX = 0xFFF1; flags(s, "S"); }},
        {"69 IMUL AX,BX,7FFF", {0x69, 0xC3, 0xFF, 0x7F}, [](PcState& s) { s.c.BX = 2; },
         [](PcState& s) { s.c.AX = 0xFFFE; flags(s, "COS"); }},
        {"66 69 IMUL EAX,EBX,10000", {0x66, 0x69, 0xC3, 0x00, 0x00, 0x01, 0x00}, [](PcState& s) { s.set32(3, 0x10000); },
         [](PcState& s) { s.set32(0, 0); flags(s, "COZP"); }},
        {"F6 NEG AL", {0xF6, 0xD8}, [](PcState& s) { s.c.AX = 0x80; },
         [](PcState& s) { flags(s, "COS"); }},
        {"F7 NOT AX keeps the flags", {0xF7, 0xD0}, [](PcState& s) { s.c.AX = 0x00FF; flags(s, "CA"); },
         [](PcState& s) { s.c.AX = 0xFF00; }},
        {"F6 TEST AL,81", {0xF6, 0xC0, 0x81}, [](PcState& s) { s.c.AX = 0x80; flags(s, "CO"); },
         [](PcState& s) { flags(s, "S"); }},
    });
}

TEST(PcArithTable, DividesThatFit)
{
    // The quotient goes to the low half and the remainder to the high half: 0107 / 10 is 10 with 7
    // left over, so AX is 0710. A signed remainder takes the sign of the dividend: -7 / 2 gives -3
    // and -1, and -7 / -2 gives 3 and -1. None of these rows expects a flag to change.
    run_pc_rows({
        {"F6 DIV BL keeps the flags", {0xF6, 0xF3}, [](PcState& s) { s.c.AX = 0x0107; s.c.BX = 0x10; flags(s, "CPAZSO"); },
         [](PcState& s) { s.c.AX = 0x0710; }},
        {"F7 IDIV BX: -7 / 2 rounds toward zero", {0xF7, 0xFB},
         [](PcState& s) { s.c.AX = 0xFFF9; s.c.DX = 0xFFFF; s.c.BX = 2; },
         [](PcState& s) { s.c.AX = 0xFFFD; s.c.DX = 0xFFFF; }},
        {"F6 IDIV BL: -128 just fits", {0xF6, 0xFB}, [](PcState& s) { s.c.AX = 0xFF80; s.c.BX = 1; },
         [](PcState& s) { s.c.AX = 0x0080; }},
        {"F7 DIV SI: 80000000 / FFFF", {0xF7, 0xF6}, [](PcState& s) { s.c.DX = 0x8000; s.c.SI = 0xFFFF; },
         [](PcState& s) { s.c.AX = 0x8000; s.c.DX = 0x8000; }},
        {"66 F7 DIV EBX", {0x66, 0xF7, 0xF3}, [](PcState& s) { s.set32(2, 1); s.set32(3, 2); },
         [](PcState& s) { s.set32(0, 0x80000000); s.set32(2, 0); }},
        {"66 F7 IDIV EBX", {0x66, 0xF7, 0xFB},
         [](PcState& s) { s.set32(0, 0xFFFFFFF9); s.set32(2, 0xFFFFFFFF); s.set32(3, 0xFFFFFFFE); },
         [](PcState& s) { s.set32(0, 3); s.set32(2, 0xFFFFFFFF); }},
    });
}

// Interrupt 0 through the vector at 0000:0000 (2000:1234 here), with FLAGS, CS and the
// dividing instruction's own IP pushed, IF cleared.
PcRow interrupt_0_row(const std::string& name, std::vector<std::uint8_t> bytes, std::function<void(PcState&)> setup)
{
    // Three words are pushed from SP = 0100, so the frame starts at 0100 - 6 = 00FA.
    const std::uint32_t frame = linear_address(LOAD_SEGMENT, 0x00FA);
    return {name, std::move(bytes),
            [setup](PcState& s) {
                s.c.SP = 0x0100;
                // Set beforehand so that the row can see it cleared, and see it still set in the
                // pushed FLAGS.
                s.c.IF = 1;
                flags(s, "ZP");
                // The case's own setup comes last and should only load operands: changing SP or
                // the flags would no longer match the frame bytes below.
                setup(s);
            },
            [](PcState& s) {
                // The vector holds the offset first and the segment second. AX, DX and the
                // arithmetic flags are not mentioned, so a divide that faults must leave them as
                // they were.
                s.c.CS = 0x2000;
                s.c.IP = 0x1234;
                s.c.SP = 0x00FA;
                s.c.IF = 0;
            },
            {{0, 0x34}, {1, 0x12}, {2, 0x00}, {3, 0x20}},
            // IP 0100, CS 1586, FLAGS 0246 (ZF, PF, IF and the bit always set)
            {{frame, 0x00}, {frame + 1, 0x01}, {frame + 2, 0x86}, {frame + 3, 0x15}, {frame + 4, 0x46}, {frame + 5, 0x02}}};
}

TEST(PcArithTable, DivideErrorsRaiseInterrupt0)
{
    // Besides zero divisors, these are quotients just out of range: 1000 / 10 = 100 needs nine
    // bits, and +128 is one above the largest signed byte. With EDX = 2 and EAX = 0 the dividend
    // is 2^33, so dividing by 2 gives 2^32. The quotient of -2^63 / -1 does not even fit a signed
    // 64-bit integer, and C++ leaves that division undefined, so it has to be caught before
    // dividing. AAM divides by its immediate byte and faults in the same way.
    run_pc_rows({
        interrupt_0_row("F6 DIV BL by 0", {0xF6, 0xF3}, [](PcState& s) { s.c.AX = 0x1234; }),
        interrupt_0_row("F6 DIV BL: quotient 100", {0xF6, 0xF3}, [](PcState& s) { s.c.AX = 0x1000; s.c.BX = 0x10; }),
        interrupt_0_row("F6 IDIV BL: -32768 / -1", {0xF6, 0xFB}, [](PcState& s) { s.c.AX = 0x8000; s.c.BX = 0xFF; }),
        interrupt_0_row("F6 IDIV BL: +128", {0xF6, 0xFB}, [](PcState& s) { s.c.AX = 0x0080; s.c.BX = 1; }),
        interrupt_0_row("F7 DIV word [BX] by 0", {0xF7, 0x37}, [](PcState& s) { s.c.BX = 0x0300; }),
        interrupt_0_row("66 F7 DIV EBX: quotient 2^32", {0x66, 0xF7, 0xF3},
                        [](PcState& s) { s.set32(2, 2); s.set32(3, 2); }),
        interrupt_0_row("66 F7 IDIV EBX: -2^63 / -1", {0x66, 0xF7, 0xFB},
                        [](PcState& s) { s.set32(2, 0x80000000); s.set32(3, 0xFFFFFFFF); }),
        interrupt_0_row("D4 AAM 0", {0xD4, 0x00}, [](PcState& s) { s.c.AX = 0x0042; }),
    });
}

// The bytes run as one block with -x, vector 0 pointing at 3000:0000; BL is 0.
void run_block_to_interrupt_0(const std::vector<std::uint8_t>& bytes)
{
    reset_pc_machine();
    // The programs start at the same address, so code decoded from an earlier one must not be used
    // for this one.
    forget_decoded_code();
    machine_kind = MachineKind::pc;
    // Only the segment half of the vector is written. The offset half stays 0, hence 3000:0000.
    guest_memory[2] = 0x00;
    guest_memory[3] = 0x30;
    place_bytes(bytes);
    run_engine(100);
    // Done before returning because a caller compares instruction_count.
    sync_engine_counts();
    // machine_kind is global, so tests that run later would otherwise inherit the pc setting.
    machine_kind = MachineKind::subset;
}

// In a run, the fault leaves the block it is in: the instructions before it and the
// faulting one count, the one after it does not run.
TEST(PcArithTable, DivideErrorInsideABlock)
{
    // The counter is compared as a difference, so earlier runs do not matter.
    const std::uint64_t before = instruction_count;
    // The MOV takes 0100 to 0102, which puts the DIV at 0103 and the INC at 0105.
    run_block_to_interrupt_0({0xB8, 0x05, 0x00, 0xF6, 0xF3, 0x40});  // MOV AX,5; DIV BL; INC AX
    EXPECT_EQ(cpu.CS, 0x3000);
    EXPECT_EQ(cpu.IP, 0x0000);
    // It would be 6 if the INC had run.
    EXPECT_EQ(cpu.AX, 5);
    EXPECT_EQ(instruction_count - before, 2u);
    // IP is pushed last, so SP points straight at it.
    EXPECT_EQ(load_guest<Word>(linear_address(cpu.SS, cpu.SP)), 0x0103) << "the return address is the DIV";
    forget_decoded_code();
}

// The FLAGS word the fault pushes is that of the instruction before the DIV, although
// the one after it would overwrite them: nothing runs quiet before an instruction that
// can stop or fault.
TEST(PcArithTable, FlagsOfTheInstructionBeforeAFaultAreExact)
{
    // The masks are the flags' bit positions in the pushed FLAGS word.
    constexpr Word OF = 0x0800, SF = 0x0080, ZF = 0x0040, AF = 0x0010, PF = 0x0004, CF = 0x0001;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;  // then DIV BL (BL is 0) and SUB AX,AX
        // Compared for equality, so a flag missing here must be clear in the pushed word.
        Word flags;
    } cases[] = {
        {"ADD", {0xBB, 0x01, 0x00, 0x81, 0xC3, 0xFF, 0x7F}, OF | SF | AF | PF},  // MOV BX,1; ADD BX,7FFF
        {"OR", {0xBB, 0x00, 0x80, 0x09, 0xDB}, SF | PF},                         // MOV BX,8000; OR BX,BX
    };
    // Both programs leave 8000 in BX, so BL is 0 and the DIV faults. In the first, 1 + 7FFF
    // overflows into the sign bit and carries out of the low digit, which sets OF, SF and AF; the
    // zero low byte sets PF.
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = c.bytes;
        // SUB AX,AX would leave ZF and PF set and the other four clear, which neither case
        // expects.
        bytes.insert(bytes.end(), {0xF6, 0xF3, 0x29, 0xC0});
        run_block_to_interrupt_0(bytes);
        // Stops here if there was no fault, since the stack would then hold no frame to read.
        ASSERT_EQ(cpu.CS, 0x3000) << c.name;
        // The frame is IP at SP, CS at SP+2 and FLAGS at SP+4.
        const Word pushed = load_guest<Word>(linear_address(cpu.SS, cpu.SP + 4));
        // The mask drops the bits that are not arithmetic flags, such as the one that is always
        // set.
        EXPECT_EQ(pushed & (OF | SF | ZF | AF | PF | CF), c.flags) << c.name;
        forget_decoded_code();
    }
}

TEST(PcArithTable, DecimalAdjustments)
{
    // DAA adds 6 and then 60 where a digit is above 9 or its carry is set: 9A becomes A0 and then
    // 100, leaving 00 with CF. AAA adds 0106 to the whole of AX and keeps the low digit of AL, so
    // 00FA gives 0200, with the carry from AL going into AH as well. AAS takes 6 from AX and 1
    // from AH: 0200 ends as 000A. AAM splits 4F, which is 79, into 7 and 9, and AAD joins them
    // again using its immediate as the base.
    run_pc_rows({
        {"27 DAA: low digit", {0x27}, [](PcState& s) { s.c.AX = 0x0F; }, [](PcState& s) { s.c.AX = 0x15; flags(s, "A"); }},
        {"27 DAA: both digits", {0x27}, [](PcState& s) { s.c.AX = 0x9A; },
         [](PcState& s) { s.c.AX = 0x00; flags(s, "CAZP"); }},
        {"27 DAA: from CF and AF", {0x27}, [](PcState& s) { s.c.AX = 0x00; flags(s, "CA"); },
         [](PcState& s) { s.c.AX = 0x66; flags(s, "CAP"); }},
        {"27 DAA clears OF", {0x27}, [](PcState& s) { s.c.AX = 0x7A; flags(s, "CO"); },
         [](PcState& s) { s.c.AX = 0xE0; flags(s, "CAS"); }},
        {"2F DAS: the low digit borrows", {0x2F}, [](PcState& s) { s.c.AX = 0x05; flags(s, "A"); },
         [](PcState& s) { s.c.AX = 0xFF; flags(s, "CASP"); }},
        {"2F DAS: both digits", {0x2F}, [](PcState& s) { s.c.AX = 0x9A; },
         [](PcState& s) { s.c.AX = 0x34; flags(s, "CA"); }},
        {"37 AAA keeps SF, ZF, PF, OF", {0x37}, [](PcState& s) { s.c.AX = 0x010B; flags(s, "ZS"); },
         [](PcState& s) { s.c.AX = 0x0201; flags(s, "CAZS"); }},
        {"37 AAA: AL carries into AH", {0x37}, [](PcState& s) { s.c.AX = 0x00FA; flags(s, ""); },
         [](PcState& s) { s.c.AX = 0x0200; flags(s, "CA"); }},
        {"37 AAA from AF", {0x37}, [](PcState& s) { s.c.AX = 0x0035; flags(s, "CPA"); },
         [](PcState& s) { s.c.AX = 0x010B; flags(s, "CPA"); }},
        {"3F AAS: AL borrows from AH", {0x3F}, [](PcState& s) { s.c.AX = 0x0200; flags(s, "A"); },
         [](PcState& s) { s.c.AX = 0x000A; flags(s, "CA"); }},
        {"3F AAS: nothing to adjust", {0x3F}, [](PcState& s) { s.c.AX = 0x0008; flags(s, "CPZS"); },
         [](PcState& s) { flags(s, "PZS"); }},
        {"D4 AAM", {0xD4, 0x0A}, [](PcState& s) { s.c.AX = 0x4F; flags(s, "CO"); },
         [](PcState& s) { s.c.AX = 0x0709; flags(s, "P"); }},
        {"D5 AAD", {0xD5, 0x0A}, [](PcState& s) { s.c.AX = 0x0709; flags(s, "CPAZSO"); },
         [](PcState& s) { s.c.AX = 0x004F; flags(s, ""); }},
        {"D5 AAD base 16", {0xD5, 0x10}, [](PcState& s) { s.c.AX = 0x0203; },
         [](PcState& s) { s.c.AX = 0x0023; flags(s, ""); }},
    });
}

}  // namespace
