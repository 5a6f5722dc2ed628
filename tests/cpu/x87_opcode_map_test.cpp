// The x87 opcode map as the disassembler reads it: mnemonics and operand kinds, checked
// against a real disassembler (ndisasm) over every ModRM byte of D8-DF.
#include <cstdio>
#include <cstring>
#include <map>

#include "cpu/x87/opcode_map.h"
#include "tests/cpu/x87_machine.h"
#include "tests/support/find_program.h"
#include "tests/support/fixture_files.h"
#include "tests/support/ndisasm.h"

namespace {

// Checks describe_x87 in two ways: against a short hand-written table, and against the text
// ndisasm prints for an image built from the whole D8-DF range. In the second test each case's
// index fixes its offset in the image, and that same offset later finds its line in the listing.
// The helpers turn a description into ndisasm's spelling, so that the two can be compared as whole
// strings. Without ndisasm the second test is skipped and the table alone guards the map.
TEST(X87OpcodeMap, DescribesForms)
{
    struct Row {
        std::uint8_t opcode, modrm;
        const char* mnemonic;
        X87Operand operand;
    };
    // The memory rows vary the mod bits on purpose: 0x46 is mod 1, reg 0 and 0xAF is mod 2, reg 5,
    // so a map that looked only at mod 0 would fail here. DC E1 is FSUBR although D8 E1 is FSUB,
    // because the DC and DE rows swap the reversed forms.
    const Row rows[] = {
        {0xD9, 0x06, "FLD", X87Operand::m32real},      {0xDD, 0x46, "FLD", X87Operand::m64real},
        {0xDB, 0xAF, "FLD", X87Operand::m80real},      {0xD9, 0xC3, "FLD", X87Operand::sti},
        {0xD8, 0xC1, "FADD", X87Operand::st0_sti},     {0xDC, 0xC1, "FADD", X87Operand::sti_st0},
        {0xDC, 0xE1, "FSUBR", X87Operand::sti_st0},    {0xDE, 0xF9, "FDIVP", X87Operand::sti_st0},
        {0xDF, 0xE0, "FNSTSW", X87Operand::ax},        {0xDD, 0x3E, "FNSTSW", X87Operand::m2byte},
        {0xD9, 0x36, "FNSTENV", X87Operand::m14byte},  {0xDD, 0xB6, "FNSAVE", X87Operand::m94byte},
        {0xDF, 0x26, "FBLD", X87Operand::m80bcd},      {0xDF, 0x3E, "FISTP", X87Operand::m64int},
        {0xDE, 0x1E, "FICOMP", X87Operand::m16int},    {0xDB, 0xE3, "FNINIT", X87Operand::none},
        {0xDE, 0xD9, "FCOMPP", X87Operand::none},      {0xD9, 0xEB, "FLDPI", X87Operand::none},
        {0xDF, 0xC1, "FFREEP", X87Operand::sti},       {0xD9, 0xDA, "FSTP1", X87Operand::sti},
        {0xDC, 0xD3, "FCOM2", X87Operand::sti},        {0xDC, 0xDC, "FCOMP3", X87Operand::sti},
        {0xDD, 0xCD, "FXCH4", X87Operand::sti},        {0xDE, 0xD6, "FCOMP5", X87Operand::sti},
        {0xDF, 0xCF, "FXCH7", X87Operand::sti},        {0xDF, 0xD0, "FSTP8", X87Operand::sti},
        {0xDF, 0xDF, "FSTP9", X87Operand::sti},
    };
    for (const Row& row : rows) {
        const X87Description d = describe_x87(row.opcode, row.modrm);
        // Stops at the first row without a description. The bytes are widened to int because a
        // uint8_t would print as a character.
        ASSERT_NE(d.mnemonic, nullptr) << std::hex << int{row.opcode} << ' ' << int{row.modrm};
        EXPECT_STREQ(d.mnemonic, row.mnemonic);
        EXPECT_EQ(d.operand, row.operand) << row.mnemonic;
    }
    // A null mnemonic is how the map says "invalid". The three cases differ: DA C0 is FCMOVB on
    // later processors, DE D8 neighbours the valid FCOMPP at DE D9, and 0x90 is not an ESC opcode
    // at all.
    EXPECT_EQ(describe_x87(0xDA, 0xC0).mnemonic, nullptr);
    EXPECT_EQ(describe_x87(0xDE, 0xD8).mnemonic, nullptr);
    EXPECT_EQ(describe_x87(0x90, 0xC0).mnemonic, nullptr);
    EXPECT_STREQ(x87_operand_name(X87Operand::m32real), "m32real");
    EXPECT_STREQ(x87_operand_name(X87Operand::sti_st0), "st(i), st(0)");
}

// What ndisasm prints for an encoding the map leaves invalid: a byte, or a form of a
// later processor.
bool later_or_undocumented(const std::string& text)
{
    // These are prefixes, matched at position 0 only: "fcomi" also accepts fcomip, and "fcmov"
    // takes every condition. The space in "db " keeps it to the data directive.
    for (const char* name : {"db ", "fcmov", "fcomi", "fucomi", "fisttp"})
        if (text.rfind(name, 0) == 0)
            return true;
    return false;
}

std::string lower(const char* text)
{
    std::string s(text);
    // The cast matters because tolower is undefined for a negative char other than EOF.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// How ndisasm writes each operand kind after the mnemonic; "to" marks ST(i) as the
// destination where the mnemonic alone does not.
std::string expected_operand(const std::string& mnemonic, X87Operand operand, unsigned i)
{
    const std::string sti = "st" + std::to_string(i);
    switch (operand) {
    case X87Operand::none: return "";
    case X87Operand::st0_sti: return sti;
    // Expects the mnemonic already in lower case and not empty. DC C1 gives "fadd to st1", but DE
    // C1 gives "faddp st1", since the popping form implies its destination.
    case X87Operand::sti_st0: return mnemonic.back() == 'p' ? sti : "to " + sti;
    case X87Operand::sti: return sti;
    case X87Operand::ax: return "ax";
    // The address in these strings is the displacement 34 12 that the test below puts after each
    // memory form; change both together.
    case X87Operand::m16int: return "word [0x1234]";
    case X87Operand::m32int: case X87Operand::m32real: return "dword [0x1234]";
    case X87Operand::m64int: case X87Operand::m64real: return "qword [0x1234]";
    case X87Operand::m80real: case X87Operand::m80bcd: return "tword [0x1234]";
    case X87Operand::m2byte: case X87Operand::m14byte: case X87Operand::m94byte: return "[0x1234]";
    }
    return "";
}

TEST(X87OpcodeMap, AgreesWithNdisasmOnEveryEncoding)
{
    const std::string ndisasm = find_on_path("ndisasm");
    if (ndisasm.empty())
        GTEST_SKIP() << "ndisasm (from the nasm package) is not on PATH: mnemonics not compared";

    // Each case in an 8-byte slot of its own, after a sync point: [0x1234] for the
    // memory forms, then NOPs.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> cases;
    // Gives 8 x (8 + 64) = 576 cases. One memory case per reg value is enough, as reg picks the
    // form; rm 6 with mod 0 makes the operand a plain disp16.
    for (unsigned opcode = 0xD8; opcode <= 0xDF; ++opcode) {
        for (unsigned reg = 0; reg < 8; ++reg)
            cases.push_back({static_cast<std::uint8_t>(opcode), static_cast<std::uint8_t>(reg << 3 | 6)});
        for (unsigned modrm = 0xC0; modrm <= 0xFF; ++modrm)
            cases.push_back({static_cast<std::uint8_t>(opcode), static_cast<std::uint8_t>(modrm)});
    }
    // The longest case takes four bytes, so at least four NOPs part it from the next slot.
    constexpr unsigned SLOT = 8;
    std::vector<std::uint8_t> image(cases.size() * SLOT, 0x90);
    // The 16-bit mode is needed for ModRM 06 to mean [disp16]; in 32-bit mode it would be [esi]
    // and the two displacement bytes would decode as code.
    std::string command = ndisasm + " -b 16";
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Bytes bytes = cases[c].second < 0xC0 ? Bytes{cases[c].first, cases[c].second, 0x34, 0x12}
                                                   : Bytes{cases[c].first, cases[c].second};
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(c * SLOT));
        // Decoding starts afresh at each sync point, so an encoding whose length ndisasm sees
        // differently cannot shift the cases after it.
        command += " -s " + std::to_string(c * SLOT);
    }
    ScratchFolder folder;
    const std::string file = folder.file("x87.bin");
    write_whole_file(file, image);

    std::map<unsigned, std::string> listing;
    FILE* pipe = ::popen((command + " " + file).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        unsigned offset = 0;
        int text_at = 0;
        // A line holds offset, hex bytes and text. Neither %*s nor %n counts in the result, so 1
        // is full success, and text_at above 0 shows that the scan got as far as the text. For D9
        // 06, case 72, the offset read is 0x240, or 72 x 8.
        if (std::sscanf(line, "%x %*s %n", &offset, &text_at) >= 1 && text_at > 0) {
            std::string text(line + text_at);
            while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                text.pop_back();
            // The NOPs get entries too, which do no harm: only slot starts are looked up.
            listing[offset] = text;
        }
    }
    ::pclose(pipe);

    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto [opcode, modrm] = cases[c];
        const auto found = listing.find(static_cast<unsigned>(c * SLOT));
        // Must stop the test, since the next line dereferences the iterator. An empty listing, as
        // when the command fails, also ends here.
        ASSERT_NE(found, listing.end());
        const std::string& text = found->second;
        const X87Description d = describe_x87(opcode, modrm);
        // Handled first because lower() below cannot take a null mnemonic.
        if (d.mnemonic == nullptr) {
            EXPECT_TRUE(later_or_undocumented(text)) << std::hex << int{opcode} << ' ' << int{modrm} << ": " << text;
            continue;
        }
        // The map names these aliases but ndisasm is expected to print them as plain data bytes,
        // so there is no mnemonic to compare.
        if (x87_alias_ndisasm_lacks(d.mnemonic)) {
            EXPECT_EQ(text.rfind("db ", 0), 0u) << d.mnemonic << ": " << text;
            continue;
        }
        const std::string mnemonic = lower(d.mnemonic);
        std::string expected = mnemonic;
        // The low three ModRM bits are i for register forms; the memory kinds ignore the argument.
        const std::string operand = expected_operand(mnemonic, d.operand, modrm & 7u);
        if (!operand.empty())
            expected += " " + operand;
        EXPECT_EQ(text, expected) << std::hex << int{opcode} << ' ' << int{modrm};
    }
}

}  // namespace
