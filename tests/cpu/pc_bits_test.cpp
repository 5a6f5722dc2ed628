// The -x machine's bit and exchange instructions: BT and its kin with register offsets
// beyond the operand, BSF/BSR of 0, SETcc, MOVZX/MOVSX, BSWAP, XADD, CMPXCHG,
// CMPXCHG8B, SALC, XLAT, CPUID and RDTSC.
#include <gtest/gtest.h>

#include "cpu/engine/execute.h"
#include "tests/cpu/pc_instruction_table.h"

namespace {

// Bit tests set CF alone: the rows start with the other flags set.
constexpr const char* OTHERS = "PAZSO";

// A register offset is signed and reaches outside a memory operand: its upper bits pick the word
// or doubleword, its low 4 or 5 bits the bit. So 33 means word 2, at BX + 4, bit 1 (02), and 71
// with a 32-bit operand means doubleword 2, at BX + 8, bit 7 (80). With a register operand only
// the low bits count: 19 and 35 both give bit 3. CF takes the bit as it was before any change, so
// BTS on a clear bit turns a set CF off. Rows that list no memory afterwards require guest memory
// to stay unchanged.
TEST(PcBitsTable, BitTests)
{
    // The rows put the offset 0010 in BX, while their memory lists need linear addresses; the two
    // must be changed together.
    const std::uint32_t m = ds_address(0x0010);
    run_pc_rows({
        // AX = -8: the word at BX - 2, bit 8.
        {"0F A3 BT [BX],AX below the operand", {0x0F, 0xA3, 0x07}, [](PcState& s) { s.c.AX = 0xFFF8; s.c.BX = 0x10; flags(s, OTHERS); },
         [](PcState& s) { flags(s, "CPAZSO"); }, {{m - 1, 0x01}}},
        {"0F A3 BT [BX],AX: the bit clear", {0x0F, 0xA3, 0x07}, [](PcState& s) { s.c.AX = 0xFFF8; s.c.BX = 0x10; flags(s, "C"); },
         [](PcState& s) { flags(s, ""); }, {{m - 2, 0xFF}, {m, 0xFF}}},
        {"0F AB BTS [BX],AX = -1", {0x0F, 0xAB, 0x07}, [](PcState& s) { s.c.AX = 0xFFFF; s.c.BX = 0x10; flags(s, "C"); },
         [](PcState& s) { flags(s, ""); }, {}, {{m - 1, 0x80}}},
        {"0F AB BTS [BX],AX = 33 beyond it", {0x0F, 0xAB, 0x07}, [](PcState& s) { s.c.AX = 33; s.c.BX = 0x10; },
         [](PcState& s) { flags(s, "ZP"); }, {}, {{m + 4, 0x02}}},
        // EAX = -33: the doubleword at BX - 8, bit 31.
        {"66 0F A3 BT [BX],EAX below the operand", {0x66, 0x0F, 0xA3, 0x07},
         [](PcState& s) { s.set32(0, 0xFFFFFFDF); s.c.BX = 0x10; flags(s, ""); },
         [](PcState& s) { flags(s, "C"); }, {{m - 5, 0x80}}},
        {"66 0F BB BTC [BX],EAX", {0x66, 0x0F, 0xBB, 0x07}, [](PcState& s) { s.set32(0, 0x00000047); s.c.BX = 0x10; flags(s, ""); },
         [](PcState& s) { flags(s, "C"); }, {{m + 8, 0x80}}, {{m + 8, 0x00}}},
        {"0F B3 BTR AX,BX: the offset modulo 16", {0x0F, 0xB3, 0xD8}, [](PcState& s) { s.c.AX = 0x00FF; s.c.BX = 19; flags(s, OTHERS); },
         [](PcState& s) { s.c.AX = 0x00F7; flags(s, "CPAZSO"); }},
        {"0F BA BTC AX,35", {0x0F, 0xBA, 0xF8, 0x23}, [](PcState& s) { s.c.AX = 0; flags(s, "C"); },
         [](PcState& s) { s.c.AX = 0x0008; flags(s, ""); }},
        // An immediate offset stays within the operand: 17 is bit 1 of [BX].
        {"0F BA BT word [BX],17", {0x0F, 0xBA, 0x27, 0x11}, [](PcState& s) { s.c.BX = 0x10; flags(s, OTHERS); },
         [](PcState& s) { flags(s, "CPAZSO"); }, {{m, 0x02}}},
    });
}

// With a source of 0 the destination keeps its old value, which is why those rows load 1234 or
// DEADBEEF and their second callback sets flags only. SF, ZF and PF follow the source, not the
// index found: 8001 gives index 15 with SF set and PF clear, because its low byte 01 has a single
// bit set. CF, AF and OF are expected clear.
TEST(PcBitsTable, BitScans)
{
    run_pc_rows({
        {"0F BC BSF AX,BX of 0", {0x0F, 0xBC, 0xC3}, [](PcState& s) { s.c.AX = 0x1234; flags(s, "CO"); },
         [](PcState& s) { flags(s, "ZP"); }},
        {"0F BD BSR AX,BX of 0", {0x0F, 0xBD, 0xC3}, [](PcState& s) { s.c.AX = 0x1234; flags(s, ""); },
         [](PcState& s) { flags(s, "ZP"); }},
        {"0F BC BSF AX,BX", {0x0F, 0xBC, 0xC3}, [](PcState& s) { s.c.AX = 0x1234; s.c.BX = 0x0100; },
         [](PcState& s) { s.c.AX = 8; flags(s, "P"); }},
        {"0F BD BSR AX,BX", {0x0F, 0xBD, 0xC3}, [](PcState& s) { s.c.BX = 0x8001; },
         [](PcState& s) { s.c.AX = 15; flags(s, "S"); }},
        {"66 0F BD BSR EAX,EBX", {0x66, 0x0F, 0xBD, 0xC3}, [](PcState& s) { s.set32(0, 0xFFFFFFFF); s.set32(3, 0x10000); },
         [](PcState& s) { s.set32(0, 16); flags(s, "P"); }},
        {"66 0F BC BSF ECX,[BX] of 0", {0x66, 0x0F, 0xBC, 0x0F}, [](PcState& s) { s.set32(1, 0xDEADBEEF); s.c.BX = 0x10; },
         [](PcState& s) { flags(s, "ZP"); }},
    });
}

// SETcc stores a whole byte, 0 or 1, and leaves the flags alone. The memory rows start from 55 so
// that a missing store shows even when the result is 0. ModRM register 4 names AH here, so the
// SETL rows must leave AL as it was. The 32-bit MOVZX starts from FFFFFFFF to prove that the upper
// half is cleared, and the 16-bit BSWAP zeroes BX while the upper half of EBX stays 1234.
TEST(PcBitsTable, ConditionsExtensionsAndSwaps)
{
    const std::uint32_t m = ds_address(0x0010);
    run_pc_rows({
        {"0F 94 SETZ AL", {0x0F, 0x94, 0xC0}, [](PcState& s) { s.c.AX = 0x1234; flags(s, "Z"); },
         [](PcState& s) { s.c.AX = 0x1201; }},
        {"0F 9C SETL AH: SF != OF", {0x0F, 0x9C, 0xC4}, [](PcState& s) { flags(s, "S"); },
         [](PcState& s) { s.c.AX = 0x0100; }},
        {"0F 9C SETL AH: SF = OF", {0x0F, 0x9C, 0xC4}, [](PcState& s) { s.c.AX = 0xFFFF; flags(s, "SO"); },
         [](PcState& s) { s.c.AX = 0x00FF; }},
        {"0F 9A SETP [BX]", {0x0F, 0x9A, 0x07}, [](PcState& s) { s.c.BX = 0x10; flags(s, "P"); }, [](PcState&) {},
         {{m, 0x55}}, {{m, 0x01}}},
        {"0F 97 SETNBE [BX]: CF", {0x0F, 0x97, 0x07}, [](PcState& s) { s.c.BX = 0x10; flags(s, "C"); }, [](PcState&) {},
         {{m, 0x55}}, {{m, 0x00}}},
        {"0F B6 MOVZX AX,BL", {0x0F, 0xB6, 0xC3}, [](PcState& s) { s.c.BX = 0x80; }, [](PcState& s) { s.c.AX = 0x0080; }},
        {"0F BE MOVSX AX,BL", {0x0F, 0xBE, 0xC3}, [](PcState& s) { s.c.BX = 0x80; }, [](PcState& s) { s.c.AX = 0xFF80; }},
        {"66 0F BF MOVSX EAX,BX", {0x66, 0x0F, 0xBF, 0xC3}, [](PcState& s) { s.c.BX = 0x8000; },
         [](PcState& s) { s.set32(0, 0xFFFF8000); }},
        {"66 0F B7 MOVZX EAX,[BX]", {0x66, 0x0F, 0xB7, 0x07}, [](PcState& s) { s.set32(0, 0xFFFFFFFF); s.c.BX = 0x10; },
         [](PcState& s) { s.set32(0, 0x9876); }, {{m, 0x76}, {m + 1, 0x98}}},
        {"66 0F C8 BSWAP EAX", {0x66, 0x0F, 0xC8}, [](PcState& s) { s.set32(0, 0x12345678); },
         [](PcState& s) { s.set32(0, 0x78563412); }},
        {"0F CB BSWAP BX clears it", {0x0F, 0xCB}, [](PcState& s) { s.set32(3, 0x12345678); },
         [](PcState& s) { s.set32(3, 0x12340000); }},
    });
}

// XADD writes the old destination to the source register before the sum goes to the destination,
// so for XADD AL,AL the sum remains: 81 + 81 = 102, leaving 02 with CF and OF. CMPXCHG sets the
// flags of accumulator minus destination; 5 - 7 = FFFE gives CF, AF and SF, and the accumulator
// then loads the 7. CMPXCHG8B changes ZF alone, hence the other flags set beforehand in its rows.
TEST(PcBitsTable, Exchanges)
{
    const std::uint32_t m = ds_address(0x0010);
    // Eight different bytes, so that swapped halves or a wrong byte order would show. Read as
    // little-endian they are 44332211 for EAX and 88776655 for EDX.
    const std::vector<MemoryByte> quad = {{m, 0x11}, {m + 1, 0x22}, {m + 2, 0x33}, {m + 3, 0x44},
                                          {m + 4, 0x55}, {m + 5, 0x66}, {m + 6, 0x77}, {m + 7, 0x88}};
    run_pc_rows({
        {"0F C1 XADD AX,BX", {0x0F, 0xC1, 0xD8}, [](PcState& s) { s.c.AX = 0xFFFF; s.c.BX = 1; },
         [](PcState& s) { s.c.AX = 0; s.c.BX = 0xFFFF; flags(s, "CPAZ"); }},
        {"0F C0 XADD AL,AL: the sum wins", {0x0F, 0xC0, 0xC0}, [](PcState& s) { s.c.AX = 0x81; },
         [](PcState& s) { s.c.AX = 0x02; flags(s, "CO"); }},
        {"0F C1 XADD [BX],CX", {0x0F, 0xC1, 0x0F}, [](PcState& s) { s.c.BX = 0x10; s.c.CX = 0x0102; },
         [](PcState& s) { s.c.CX = 0x0304; flags(s, "P"); }, {{m, 0x04}, {m + 1, 0x03}}, {{m, 0x06}, {m + 1, 0x04}}},
        {"0F B1 CMPXCHG CX,BX: equal", {0x0F, 0xB1, 0xD9}, [](PcState& s) { s.c.AX = 5; s.c.CX = 5; s.c.BX = 9; },
         [](PcState& s) { s.c.CX = 9; flags(s, "ZP"); }},
        {"0F B1 CMPXCHG CX,BX: different", {0x0F, 0xB1, 0xD9}, [](PcState& s) { s.c.AX = 5; s.c.CX = 7; s.c.BX = 9; },
         [](PcState& s) { s.c.AX = 7; flags(s, "CAS"); }},
        {"0F B0 CMPXCHG [BX],CL: equal", {0x0F, 0xB0, 0x0F}, [](PcState& s) { s.c.AX = 0x11; s.c.BX = 0x10; s.c.CX = 0xAB; },
         [](PcState& s) { flags(s, "ZP"); }, {{m, 0x11}}, {{m, 0xAB}}},
        {"0F C7 CMPXCHG8B [BX]: equal", {0x0F, 0xC7, 0x0F},
         [](PcState& s) {
             // EDX:EAX equals the quadword in memory, so ECX:EBX is stored over it.
             s.set32(0, 0x44332211); s.set32(2, 0x88776655); s.set32(3, 0xDDCCBB10); s.set32(1, 0x0FEEDDCC);
             // BX is both the address and the low word of the new value. This must follow set32(3,
             // ...), whose low half it replaces: EBX becomes DDCC0010, stored as 10 00 CC DD.
             s.c.BX = 0x10; flags(s, "CS");
         },
         [](PcState& s) { flags(s, "CSZ"); }, quad,
         {{m, 0x10}, {m + 1, 0x00}, {m + 2, 0xCC}, {m + 3, 0xDD}, {m + 4, 0xCC}, {m + 5, 0xDD}, {m + 6, 0xEE}, {m + 7, 0x0F}}},
        {"0F C7 CMPXCHG8B [BX]: different", {0x0F, 0xC7, 0x0F},
         [](PcState& s) { s.set32(0, 0x44332211); s.c.BX = 0x10; flags(s, "ZP"); },
         [](PcState& s) { s.set32(0, 0x44332211); s.set32(2, 0x88776655); flags(s, "P"); }, quad},
    });
}

// SALC copies CF into all of AL and touches neither AH nor the flags. XLAT adds AL, unsigned, to
// BX, and the sum wraps at 16 bits: FFFF + 2 reads offset 0001. A segment prefix moves the table,
// so ES = 2000 with offset 0201 reads linear 20201.
TEST(PcBitsTable, AccumulatorAndIdentification)
{
    // Linear address of the table at BX = 0200. AL = 05 selects table + 5; the 12 in AH takes no
    // part in the index.
    const std::uint32_t table = ds_address(0x0200);
    run_pc_rows({
        {"D6 SALC with CF", {0xD6}, [](PcState& s) { s.c.AX = 0x1234; flags(s, "C"); }, [](PcState& s) { s.c.AX = 0x12FF; }},
        {"D6 SALC without CF", {0xD6}, [](PcState& s) { s.c.AX = 0x12FF; flags(s, "ZO"); }, [](PcState& s) { s.c.AX = 0x1200; }},
        {"D7 XLAT", {0xD7}, [](PcState& s) { s.c.AX = 0x1205; s.c.BX = 0x0200; }, [](PcState& s) { s.c.AX = 0x1277; },
         {{table + 5, 0x77}}},
        {"D7 XLAT: BX + AL wraps at 64 KB", {0xD7}, [](PcState& s) { s.c.AX = 0x0002; s.c.BX = 0xFFFF; },
         [](PcState& s) { s.c.AX = 0x0066; }, {{ds_address(0x0001), 0x66}}},
        {"26 D7 XLAT from ES", {0x26, 0xD7}, [](PcState& s) { s.c.ES = 0x2000; s.c.AX = 0x0001; s.c.BX = 0x0200; },
         [](PcState& s) { s.c.AX = 0x0042; }, {{0x20201, 0x42}}},
        {"67 D7 XLAT with EBX", {0x67, 0xD7}, [](PcState& s) { s.set32(3, 0x0000FF00); s.c.AX = 0x0010; },
         [](PcState& s) { s.c.AX = 0x0099; }, {{ds_address(0xFF10), 0x99}}},
        {"0F A2 CPUID 0", {0x0F, 0xA2}, [](PcState& s) { s.set32(1, 0xFFFFFFFF); },
         [](PcState& s) {
             // Leaf 1 is the highest one that CPUID reports.
             s.set32(0, 1);
             // The identification string runs through EBX, EDX, ECX in that order, with the first
             // letter in the lowest byte.
             s.set32(3, 0x756E6547);  // "Genu"
             s.set32(2, 0x49656E69);  // "ineI"
             s.set32(1, 0x6C65746E);  // "ntel"
         }},
        {"0F A2 CPUID 1: a Pentium with FPU, TSC, CX8", {0x0F, 0xA2}, [](PcState& s) { s.set32(0, 1); s.set32(3, 0xFFFFFFFF); },
         [](PcState& s) {
             // Family 5, model 2, stepping 5, one hexadecimal digit each.
             s.set32(0, 0x0525);
             s.set32(3, 0);
             s.set32(1, 0);
             // Bit 0 is the FPU, bit 4 the time stamp counter and bit 8 CMPXCHG8B.
             s.set32(2, 0x0111);
         }},
    });
}

// RDTSC counts the instructions executed before it: two reads four instructions apart
// differ by 4, and the next pass of the loop reads 6 more.
TEST(PcBitsTable, TimeStampCountsInstructions)
{
    reset_pc_machine();
    forget_decoded_code();
    // This test drives the engine itself instead of using run_pc_row, so it has to select the
    // machine here and put the subset back at the end.
    machine_kind = MachineKind::pc;
    // RDTSC; MOV ESI,EAX; NOP; NOP; RDTSC; JMP to the start
    place_bytes({0x0F, 0x31, 0x66, 0x89, 0xC6, 0x90, 0x90, 0x0F, 0x31, 0xEB, 0xF5});
    // A 32-bit register is kept in two places, the low word in cpu and the upper word in
    // register_high.
    auto low_dword = [](unsigned r) { return std::uint32_t{*word_register_in(cpu, r)} | (std::uint32_t{register_high[r]} << 16); };
    // The test relies on a budget of 1 still running the whole pass up to the jump; both reads
    // have happened when it returns.
    run_engine(1);
    const std::uint32_t first = low_dword(reg::SI), second = low_dword(reg::AX);
    EXPECT_EQ(second - first, 4u);
    // The code is 11 bytes long and the jump's F5 is -11, so a finished pass ends at its first
    // byte.
    EXPECT_EQ(cpu.IP, 0x0100);
    run_engine(1);
    // Only the second RDTSC and the JMP lie between that read and the first read of the next pass.
    EXPECT_EQ(low_dword(reg::SI) - second, 2u);
    EXPECT_EQ(low_dword(reg::AX) - low_dword(reg::SI), 4u);
    machine_kind = MachineKind::subset;
    forget_decoded_code();
}

}  // namespace
