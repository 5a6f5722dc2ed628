// The 24 memory address forms, zero-extended disp8, unwrapped offset sums, the
// register forms, and instruction lengths.
#include <gtest/gtest.h>

#include "tests/cpu/instruction_table.h"

namespace {

// Builds tables of InstructionRow and hands them to run_rows. A row holds a name, the instruction
// bytes, a CPU setup, the change expected in the CPU, the memory bytes in place beforehand and
// those expected afterwards. The first test computes its rows from a list of address forms, the
// second spells out cases with hand-worked addresses. Expected addresses are plain 32-bit sums, so
// an offset above FFFF reaches past the segment's 64 KB.
constexpr std::uint16_t kDS = 0x2000, kSS = 0x3000;
constexpr std::uint32_t kBX = 0x1000, kSI = 0x0200, kDI = 0x0030, kBP = 0x4000;
// A decoder that sign-extended FE would subtract 2: BX+SI+FE must give 12FE, not 11FE.
constexpr std::uint32_t kDisp8 = 0xFE, kDisp16 = 0xFEC0;  // 254 and 65,216: never negative

struct AddressForm {
    std::uint8_t modrm;
    std::uint16_t segment;
    std::uint32_t offset;
};

// The bytes that follow the ModRM byte, low byte first: FE for mod 1, C0 FE for mod 2. Mod 0 has
// none, except that rm 6 there means a bare 16-bit address.
std::vector<std::uint8_t> displacement_of(std::uint8_t modrm)
{
    const unsigned mod = modrm >> 6, rm = modrm & 7;
    if (mod == 1)
        return {static_cast<std::uint8_t>(kDisp8)};
    if (mod == 2 || (mod == 0 && rm == 6))
        return {static_cast<std::uint8_t>(kDisp16), static_cast<std::uint8_t>(kDisp16 >> 8)};
    return {};
}

// MOV AL, r/m (8A, reg 0) loads the marker byte placed at the expected linear address.
TEST(ModRM, TwentyFourAddressForms)
{
    // Forms that add BP default to SS, the others to DS. 06 uses no BP and so stays in DS, while
    // 46 and 86, with the same rm, are BP forms in SS.
    const AddressForm forms[] = {
        {0x00, kDS, kBX + kSI}, {0x01, kDS, kBX + kDI}, {0x02, kSS, kBP + kSI}, {0x03, kSS, kBP + kDI},
        {0x04, kDS, kSI}, {0x05, kDS, kDI}, {0x06, kDS, kDisp16}, {0x07, kDS, kBX},
        {0x40, kDS, kBX + kSI + kDisp8}, {0x41, kDS, kBX + kDI + kDisp8},
        {0x42, kSS, kBP + kSI + kDisp8}, {0x43, kSS, kBP + kDI + kDisp8},
        {0x44, kDS, kSI + kDisp8}, {0x45, kDS, kDI + kDisp8}, {0x46, kSS, kBP + kDisp8}, {0x47, kDS, kBX + kDisp8},
        {0x80, kDS, kBX + kSI + kDisp16}, {0x81, kDS, kBX + kDI + kDisp16},
        {0x82, kSS, kBP + kSI + kDisp16}, {0x83, kSS, kBP + kDI + kDisp16},
        {0x84, kDS, kSI + kDisp16}, {0x85, kDS, kDI + kDisp16}, {0x86, kSS, kBP + kDisp16}, {0x87, kDS, kBX + kDisp16},
    };
    std::vector<InstructionRow> rows;
    for (const AddressForm& f : forms) {
        std::vector<std::uint8_t> bytes = {0x8A, f.modrm};
        const std::vector<std::uint8_t> disp = displacement_of(f.modrm);
        bytes.insert(bytes.end(), disp.begin(), disp.end());
        const auto length = static_cast<std::uint16_t>(bytes.size());
        // The sum stays in 32 bits so that it can carry: form 82 gives 4000+200+FEC0 = 140C0,
        // linear 440C0.
        const std::uint32_t linear = (std::uint32_t{f.segment} << 4) + f.offset;
        // The name shows the ModRM byte in decimal, so form 40 hex fails as "ModRM 64". The length
        // is captured by value because the row outlives this pass of the loop.
        rows.push_back({"ModRM " + std::to_string(f.modrm), bytes,
                        [](CpuState& s) {
                            s.DS = kDS; s.SS = kSS;
                            s.BX = kBX; s.SI = kSI; s.DI = kDI; s.BP = kBP;
                        },
                        [length](CpuState& s) { s.AX = 0x00A5; s.IP += length; },
                        {{linear, 0xA5}}, {}});
    }
    run_rows(rows);
}

TEST(ModRM, EdgeCases)
{
    // The row with BX=FFFF also puts 99 at 20001, where an offset wrapped to 16 bits would read,
    // so a wrong sum shows up as a wrong value.
    run_rows({
        {"8B 06 34 12 reads the word at 16A94", {0x8B, 0x06, 0x34, 0x12}, [](CpuState&) {},
         [](CpuState& s) { s.AX = 0x1234; s.IP += 4; }, {{0x16A94, 0x34}, {0x16A95, 0x12}}, {}},
        {"8B 46 FE adds 254 to BP in SS", {0x8B, 0x46, 0xFE}, [](CpuState& s) { s.SS = 0x3000; s.BP = 0x0100; },
         [](CpuState& s) { s.AX = 0x5566; s.IP += 3; }, {{0x30000 + 0x01FE, 0x66}, {0x30000 + 0x01FF, 0x55}}, {}},
        {"8B 82 00 01 BP+SI+100 in SS", {0x8B, 0x82, 0x00, 0x01},
         [](CpuState& s) { s.SS = 0x3000; s.BP = 0x0010; s.SI = 0x0002; },
         [](CpuState& s) { s.AX = 0x7788; s.IP += 4; }, {{0x30112, 0x88}, {0x30113, 0x77}}, {}},
        {"8A 00 with BX=FFFF SI=2 reads DS*16+10001", {0x8A, 0x00}, [](CpuState& s) { s.DS = 0x2000; s.BX = 0xFFFF; s.SI = 2; },
         [](CpuState& s) { s.AX = 0x0042; s.IP += 2; }, {{0x30001, 0x42}, {0x20001, 0x99}}, {}},
        {"8B 87 C0 FE: disp16 FEC0 adds 65,216", {0x8B, 0x87, 0xC0, 0xFE}, [](CpuState& s) { s.DS = 0x2000; s.BX = 0x0200; },
         [](CpuState& s) { s.AX = 0x0102; s.IP += 4; }, {{0x20000 + 0x200 + 0xFEC0, 0x02}, {0x20000 + 0x200 + 0xFEC1, 0x01}}, {}},
        {"88 C4 MOV AH,AL touches no memory", {0x88, 0xC4}, [](CpuState& s) { s.AX = 0x0033; },
         [](CpuState& s) { s.AX = 0x3333; s.IP += 2; }},
        {"89 E0 MOV AX,SP: reg 4 names SP in a word instruction", {0x89, 0xE0}, [](CpuState&) {},
         [](CpuState& s) { s.AX = 0xFFFE; s.IP += 2; }},
        {"88 E7 MOV BH,AH: reg 4 names AH, rm 7 names BH", {0x88, 0xE7}, [](CpuState& s) { s.AX = 0x5A00; },
         [](CpuState& s) { s.BX = 0x5A00; s.IP += 2; }},
        {"8A 0E 34 12 MOV CL,[1234]", {0x8A, 0x0E, 0x34, 0x12}, [](CpuState& s) { s.CX = 0xFF00; },
         [](CpuState& s) { s.CX = 0xFF09; s.IP += 4; }, {{ds_address(0x1234), 0x09}}, {}},
    });
}

}  // namespace
