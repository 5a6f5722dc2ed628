// The -x machine's shifts and rotates: each kind at the counts 0, 1, the width and 31,
// through CL and immediates, and SHLD/SHRD.
#include <gtest/gtest.h>

#include "tests/cpu/pc_instruction_table.h"

namespace {

// One expected result for a byte operand. The test below turns each case into two rows, one per
// encoding.
struct ShiftCase {
    const char* name;
    std::uint8_t reg;  // the group's ModRM reg field
    unsigned count;
    std::uint8_t al;   // AL after, from AL = 81 and CF = 0
    // The complete set of flags afterwards, in the letters that flags() takes. A letter left out
    // means the flag must be clear, so rotates repeat the four kept flags, while shifts leave out
    // A because they clear AF.
    const char* flags_after;
};

// Rotates keep SF, ZF, PF and AF: the rows start with them set, and with AL = 81.
constexpr const char* KEPT = "ZSPA";

// clang-format off
const ShiftCase byte_cases[] = {
    {"SHL 1", 4, 1, 0x02, "CO"},   {"SHL 8", 4, 8, 0x00, "COZP"},  {"SHL 31", 4, 31, 0x00, "ZP"},
    {"SAL 1", 6, 1, 0x02, "CO"},   {"SAL 8", 6, 8, 0x00, "COZP"},
    {"SHR 1", 5, 1, 0x40, "CO"},   {"SHR 8", 5, 8, 0x00, "CZP"},   {"SHR 31", 5, 31, 0x00, "ZP"},
    {"SAR 1", 7, 1, 0xC0, "CSP"},  {"SAR 8", 7, 8, 0xFF, "CSP"},   {"SAR 31", 7, 31, 0xFF, "CSP"},
    {"ROL 1", 0, 1, 0x03, "ZSPACO"}, {"ROL 8", 0, 8, 0x81, "ZSPAC"}, {"ROL 31", 0, 31, 0xC0, "ZSPAO"},
    {"ROR 1", 1, 1, 0xC0, "ZSPAC"},  {"ROR 8", 1, 8, 0x81, "ZSPACO"}, {"ROR 31", 1, 31, 0x03, "ZSPA"},
    {"RCL 1", 2, 1, 0x02, "ZSPACO"}, {"RCL 8", 2, 8, 0x40, "ZSPACO"}, {"RCL 31", 2, 31, 0x14, "ZSPAO"},
    {"RCR 1", 3, 1, 0x40, "ZSPACO"}, {"RCR 8", 3, 8, 0x02, "ZSPACO"}, {"RCR 31", 3, 31, 0x28, "ZSPAO"},
};
// clang-format on

std::uint8_t modrm_register(unsigned reg, unsigned rm) { return static_cast<std::uint8_t>(0xC0 | reg << 3 | rm); }

// Counts above the width behave differently by kind. SHL and SHR by 31 push everything out, SAR
// fills with the sign, and ROL and ROR work modulo 8. RCL and RCR turn 9 bits, CF above AL: 31 is
// 4 modulo 9, and 0 1000 0001 turned left by 4 is 0 0001 0100, so AL = 14 and CF = 0.
TEST(PcShiftTable, ByteShiftsAtCountsOneWidthAnd31)
{
    std::vector<PcRow> rows;
    for (const ShiftCase& c : byte_cases) {
        // An rm of 0 selects AL; SHL, with reg 4, gives E0.
        const std::uint8_t modrm = modrm_register(c.reg, 0);
        // By 1 through D0, the others through C0 with an immediate and D2 with CL.
        std::vector<std::vector<std::uint8_t>> encodings = {{0xD2, modrm}};
        encodings.push_back(c.count == 1 ? std::vector<std::uint8_t>{0xD0, modrm}
                                         : std::vector<std::uint8_t>{0xC0, modrm, static_cast<std::uint8_t>(c.count)});
        // Both encodings must give the same result. The row's expected IP comes from the number of
        // bytes, so an immediate that is not consumed fails the row too.
        for (const auto& bytes : encodings)
            rows.push_back({std::string(c.name) + (bytes[0] == 0xD2 ? " by CL" : ""), bytes,
                            [c](PcState& s) {
                                // The 33 in AH must survive a shift of AL.
                                s.c.AX = 0x3381;
                                // CL is loaded for the immediate forms as well; CX must come out
                                // unchanged in either form.
                                s.c.CX = static_cast<std::uint16_t>(c.count);
                                // CF starts clear, which the RCL and RCR results depend on.
                                flags(s, KEPT);
                            },
                            [c](PcState& s) {
                                s.c.AX = static_cast<std::uint16_t>(0x3300 | c.al);
                                flags(s, c.flags_after);
                            }});
    }
    run_pc_rows(rows);
}

// A count of 0 changes nothing, and CL counts are masked to 5 bits: 32 is 0. RCL and RCR
// on a byte rotate through CF modulo 9: 9 is 0 too.
TEST(PcShiftTable, CountsThatChangeNothing)
{
    // These rows have no second callback, so the state expected is the starting state with IP
    // moved past the instruction.
    std::vector<PcRow> rows;
    for (unsigned reg = 0; reg < 8; ++reg)
        for (unsigned count : {0u, 32u}) {
            rows.push_back({"kind " + std::to_string(reg) + " by " + std::to_string(count), {0xD2, modrm_register(reg, 0)},
                            [count](PcState& s) {
                                s.c.AX = 0x0081;
                                s.c.CX = static_cast<std::uint16_t>(count);
                                // With every flag set, recomputing them from the result would
                                // show: 81 is not zero, yet ZF must stay set.
                                flags(s, "CPAZSO");
                            }});
        }
    // The 5-bit mask leaves 9 as it is; only the full turn through 9 bits makes it a count of 0.
    rows.push_back({"C0 RCL AL,9", {0xC0, 0xD0, 0x09}, [](PcState& s) { s.c.AX = 0x81; flags(s, "PAZS"); }});
    // A word turns through 17 bits with CF, so 17 is a full turn here.
    rows.push_back({"C1 RCR AX,17", {0xC1, 0xD8, 0x11}, [](PcState& s) { s.c.AX = 0x8001; flags(s, "CO"); }});
    rows.push_back({"66 C1 SHL EAX,32", {0x66, 0xC1, 0xE0, 0x20}, [](PcState& s) { s.set32(0, 0x80000001); flags(s, "O"); }});
    run_pc_rows(rows);
}

// RCR AX,16 is one step short of the 17-bit full turn, so it equals RCL by 1: CF = 1 and 8001
// become CF = 1 and 0003. In the same way ROL EAX,31 equals a rotate right by 1. The ROR row
// checks byte order in memory: 1234 becomes 4123, stored as 23 41.
TEST(PcShiftTable, WordsDoublewordsAndMemory)
{
    const std::uint32_t m = ds_address(0x0200);
    run_pc_rows({
        {"D0 RCL AL,1 takes CF in", {0xD0, 0xD0}, [](PcState& s) { s.c.AX = 0x01; flags(s, "C"); },
         [](PcState& s) { s.c.AX = 0x03; flags(s, ""); }},
        {"C1 SHL AX,16", {0xC1, 0xE0, 0x10}, [](PcState& s) { s.c.AX = 0x8001; },
         [](PcState& s) { s.c.AX = 0; flags(s, "COZP"); }},
        {"C1 SHR AX,15", {0xC1, 0xE8, 0x0F}, [](PcState& s) { s.c.AX = 0xC000; },
         [](PcState& s) { s.c.AX = 1; flags(s, "C"); }},
        {"C1 RCR AX,16 through CF", {0xC1, 0xD8, 0x10}, [](PcState& s) { s.c.AX = 0x8001; flags(s, "C"); },
         [](PcState& s) { s.c.AX = 0x0003; flags(s, "CO"); }},
        {"66 C1 SHL EAX,31", {0x66, 0xC1, 0xE0, 0x1F}, [](PcState& s) { s.set32(0, 3); },
         [](PcState& s) { s.set32(0, 0x80000000); flags(s, "CSP"); }},
        {"66 D1 SAR EAX,1", {0x66, 0xD1, 0xF8}, [](PcState& s) { s.set32(0, 0x80000000); flags(s, "CO"); },
         [](PcState& s) { s.set32(0, 0xC0000000); flags(s, "SP"); }},
        {"66 C1 ROL EAX,31", {0x66, 0xC1, 0xC0, 0x1F}, [](PcState& s) { s.set32(0, 0x80000001); flags(s, "Z"); },
         [](PcState& s) { s.set32(0, 0xC0000000); flags(s, "ZO"); }},
        {"66 D1 RCL EAX,1", {0x66, 0xD1, 0xD0}, [](PcState& s) { s.set32(0, 0x80000000); flags(s, "C"); },
         [](PcState& s) { s.set32(0, 0x00000001); flags(s, "CO"); }},
        {"D0 SHL byte [BX],1", {0xD0, 0x27}, [](PcState& s) { s.c.BX = 0x0200; },
         [](PcState& s) { flags(s, "CS"); }, {{m, 0xC0}}, {{m, 0x80}}},
        {"D3 ROR word [BX],CL", {0xD3, 0x0F}, [](PcState& s) { s.c.BX = 0x0200; s.c.CX = 4; flags(s, "P"); },
         [](PcState& s) { flags(s, "PO"); }, {{m, 0x34}, {m + 1, 0x12}}, {{m, 0x23}, {m + 1, 0x41}}},
    });
}

// The second register supplies the bits shifted in and is itself unchanged. For SHRD by 20 the
// chain 1234 ABCD 1234 moves right 20 bits, leaving 4ABC in the low word; the last bit out is bit
// 3 of BX, which is 1, so CF is set. Counts are masked to 5 bits even for 16-bit operands, so 32
// changes neither registers nor flags.
TEST(PcShiftTable, DoubleShifts)
{
    run_pc_rows({
        // AX:BX << 4: the last bit out is AX bit 12; the top bit went from 1 to 0.
        {"0F A4 SHLD AX,BX,4", {0x0F, 0xA4, 0xD8, 0x04}, [](PcState& s) { s.c.AX = 0x1234; s.c.BX = 0xABCD; },
         [](PcState& s) { s.c.AX = 0x234A; flags(s, "CO"); }},
        {"0F AC SHRD AX,BX,4", {0x0F, 0xAC, 0xD8, 0x04}, [](PcState& s) { s.c.AX = 0x1234; s.c.BX = 0xABCD; },
         [](PcState& s) { s.c.AX = 0xD123; flags(s, "S"); }},
        // A 16-bit count above 16 shifts bits of AX:BX:AX.
        {"0F AD SHRD AX,BX,CL=20", {0x0F, 0xAD, 0xD8}, [](PcState& s) { s.c.AX = 0x1234; s.c.BX = 0xABCD; s.c.CX = 20; },
         [](PcState& s) { s.c.AX = 0x4ABC; flags(s, "CO"); }},
        {"66 0F A5 SHLD EAX,EDX,CL=31", {0x66, 0x0F, 0xA5, 0xD0},
         [](PcState& s) { s.set32(0, 0x00000003); s.set32(2, 0xFFFFFFFE); s.c.CX = 31; },
         [](PcState& s) { s.set32(0, 0xFFFFFFFF); flags(s, "CSP"); }},
        {"66 0F AC SHRD EAX,EDX,0", {0x66, 0x0F, 0xAC, 0xD0, 0x00},
         [](PcState& s) { s.set32(0, 0x12345678); s.set32(2, 0x9ABCDEF0); flags(s, "ZA"); }},
        {"0F A4 SHLD AX,BX,32 is 0", {0x0F, 0xA4, 0xD8, 0x20}, [](PcState& s) { s.c.AX = 0x1234; flags(s, "C"); }},
    });
}

}  // namespace
