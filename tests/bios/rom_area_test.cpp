/*
 * Checks what install_rom_area writes into guest memory: the interrupt vectors, the code stubs
 * they point at, the font tables, and the date and model byte at the top of the first megabyte.
 * The tests build the memory afresh and then follow the same pointers as a guest, from a vector to
 * its stub or from ES:BP to a glyph. The font arrays are also checked directly, against glyphs
 * written out here, and those glyphs then serve to check the tables in ROM.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devices/guest_bytes.h"
#include "bios/rom_area.h"
#include "bios/vga_fonts.h"

namespace {

// Copies bytes from a segment and offset; the whole range must lie inside the memory, as nothing
// here checks it.
std::vector<std::uint8_t> bytes_at(const std::vector<std::uint8_t>& memory, std::uint16_t segment,
                                   std::uint16_t offset, std::size_t count)
{
    const auto start = memory.begin() + linear_address(segment, offset);
    return {start, start + static_cast<long>(count)};
}

struct VectorCase {
    std::uint8_t vector;
    std::uint16_t offset;
    std::vector<std::uint8_t> code;
};

void PrintTo(const VectorCase& c, std::ostream* os) { *os << "vector " << std::hex << int{c.vector}; }

class VectorTable : public testing::TestWithParam<VectorCase> {};

TEST_P(VectorTable, PointsEachVectorAtItsHostServiceStub)
{
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    install_rom_area(memory.data());
    // A vector takes four bytes, offset first and then segment: vector 0x10 is at 0x40.
    const std::uint32_t entry = GetParam().vector * 4u;
    EXPECT_EQ(load_word(memory.data(), entry), GetParam().offset);
    EXPECT_EQ(load_word(memory.data(), entry + 2), 0xF000);
    EXPECT_EQ(bytes_at(memory, 0xF000, GetParam().offset, GetParam().code.size()), GetParam().code);
}

// An ordinary stub is four bytes long, three for the host service and an IRET, and lies at vector
// * 4 in F000: 0x21 gives 0x0084. The stubs of INT 8 and INT 9 are longer and would run into their
// neighbours, so they come after the last ordinary one, at 0x0400 and 0x0410.
INSTANTIATE_TEST_SUITE_P(
    Table, VectorTable,
    testing::Values(VectorCase{0x00, 0x0000, {0x0F, 0xFF, 0x00, 0xCF}},
                    VectorCase{0x10, 0x0040, {0x0F, 0xFF, 0x10, 0xCF}},
                    VectorCase{0x16, 0x0058, {0x0F, 0xFF, 0x16, 0xCF}},
                    VectorCase{0x21, 0x0084, {0x0F, 0xFF, 0x21, 0xCF}},
                    VectorCase{0xFF, 0x03FC, {0x0F, 0xFF, 0xFF, 0xCF}},
                    // INT 8: service, DS AX DX saved, INT 1Ch, EOI to the PIC, restored, IRET
                    VectorCase{0x08, 0x0400, {0x0F, 0xFF, 0x08, 0x1E, 0x50, 0x52, 0xCD, 0x1C, 0xB0, 0x20, 0xE6, 0x20,
                                              0x5A, 0x58, 0x1F, 0xCF}},
                    VectorCase{0x09, 0x0410, {0x0F, 0xFF, 0x09, 0x50, 0xB0, 0x20, 0xE6, 0x20, 0x58, 0xCF}}));

// Code page 437's "A" in the IBM PC's 8x8 font and the VGA's 8x16 font.
const std::vector<std::uint8_t> A_8X8 = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
const std::vector<std::uint8_t> A_8X16 = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                          0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};

TEST(Fonts, HoldCodePage437Glyphs)
{
    // Glyphs lie in character order, one byte a row, so 'A' (65) starts at byte 520 of the 8x8
    // font.
    EXPECT_EQ(std::vector<std::uint8_t>(FONT_8X8.begin() + 'A' * 8, FONT_8X8.begin() + 'A' * 8 + 8), A_8X8);
    EXPECT_EQ(std::vector<std::uint8_t>(FONT_8X16.begin() + 'A' * 16, FONT_8X16.begin() + 'A' * 16 + 16), A_8X16);
    // Upper half: 0xDB is the full block, 0xC4 the single horizontal line, 0x9B the cent sign.
    EXPECT_EQ(std::vector<std::uint8_t>(FONT_8X8.begin() + 0xDB * 8, FONT_8X8.begin() + 0xDC * 8),
              std::vector<std::uint8_t>(8, 0xFF));
    EXPECT_EQ(std::vector<std::uint8_t>(FONT_8X8.begin() + 0xC4 * 8, FONT_8X8.begin() + 0xC5 * 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0xFF, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(FONT_8X8.begin() + 0x9B * 8, FONT_8X8.begin() + 0x9C * 8),
              (std::vector<std::uint8_t>{0x18, 0x18, 0x7E, 0xC0, 0xC0, 0x7E, 0x18, 0x18}));
    EXPECT_EQ(std::vector<std::uint8_t>(FONT_8X8.begin() + ' ' * 8, FONT_8X8.begin() + ' ' * 8 + 8),
              std::vector<std::uint8_t>(8, 0));
}

// What INT 10h AX=1130h must return for one value of BH.
struct FontCase {
    std::uint8_t bh;
    std::uint16_t offset;  // in F000
    std::uint16_t bytes_per_character;
    std::uint8_t first_character;  // of the table ES:BP points at
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << "BH " << int{c.bh}; }

class FontInformation : public testing::TestWithParam<FontCase> {};

TEST_P(FontInformation, PointsAtTheFontsInTheRom)
{
    const FontCase& c = GetParam();
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    install_rom_area(memory.data());
    ServiceRegisters regs;
    regs.ax = 0x1130;
    regs.bx = static_cast<std::uint16_t>(c.bh << 8);
    // DH has a value that must survive; DL starts at 0, so the 0x18 expected below (24, for 25
    // rows) must come from the call.
    regs.dx = 0x1200;
    ASSERT_EQ(font_information(memory.data(), regs), ServiceOutcome::done);
    EXPECT_EQ(regs.es, 0xF000);
    EXPECT_EQ(regs.bp, c.offset);
    EXPECT_EQ(regs.cx, c.bytes_per_character);
    EXPECT_EQ(regs.dx, 0x1218);  // DL = rows - 1, DH kept
    // The table starts at its first character: 'A' in a whole table, the full block
    // 0xDB in an upper half.
    const int character = c.first_character == 0 ? 'A' : 0xDB;
    const std::vector<std::uint8_t> expected =
        c.first_character != 0 ? std::vector<std::uint8_t>(8, 0xFF) : c.bytes_per_character == 8 ? A_8X8 : A_8X16;
    // An upper-half table starts at character 0x80, so the full block is glyph 0xDB - 0x80 = 91
    // and lies 728 bytes in.
    const std::uint32_t at = linear_address(regs.es, regs.bp) + (character - c.first_character) * c.bytes_per_character;
    EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + at, memory.begin() + at + c.bytes_per_character), expected);
}

// The upper half is no separate copy: 0xB400 is 0xB000 plus 128 characters of 8 bytes.
INSTANTIATE_TEST_SUITE_P(Table, FontInformation,
                         testing::Values(FontCase{0, 0xB400, 8, 0x80},   // INT 1Fh: upper half
                                         FontCase{1, 0xB000, 8, 0},      // INT 43h: all 256
                                         FontCase{3, 0xFA6E, 8, 0},      // as on IBM's BIOS
                                         FontCase{4, 0xB400, 8, 0x80}, FontCase{6, 0xA000, 16, 0},
                                         FontCase{7, 0xA000, 16, 0}));

TEST(FontInformation, TablesNotProvidedAreRefused)
{
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    install_rom_area(memory.data());
    for (const std::uint8_t bh : {2, 5, 8}) {
        ServiceRegisters regs;
        regs.ax = 0x1130;
        regs.bx = static_cast<std::uint16_t>(bh << 8);
        EXPECT_EQ(font_information(memory.data(), regs), ServiceOutcome::unsupported);
        // A refused call leaves ES at its initial 0.
        EXPECT_EQ(regs.es, 0);
    }
}

TEST(RomArea, CarriesTheBiosDateAndTheModelByte)
{
    std::vector<std::uint8_t> memory(GUEST_MEMORY_BYTES);
    install_rom_area(memory.data());
    // Eight characters with no terminator, from linear address 0xFFFF5 to 0xFFFFC.
    const std::vector<std::uint8_t> date = bytes_at(memory, 0xF000, 0xFFF5, 8);
    EXPECT_EQ(std::string(date.begin(), date.end()), "01/01/92");
    EXPECT_EQ(memory[0xFFFFE], 0xFC);
}

}  // namespace
