// The Pentium decoder against ndisasm (from the nasm package) in 16-bit mode: lengths and
// mnemonics of every one-byte and two-byte opcode with every ModRM byte, with and without
// the size, segment and repeat prefixes, every SIB byte, and random byte streams.
//
// Only instructions the decoder calls valid are compared. Where ndisasm and a real CPU
// disagree, the decoder follows the CPU; ndisasm
// - lists 82 (an alias of 80), F6 /1 and F7 /1 (TEST again) and the shifts' reg 6 (SAL)
//   as "db", where every Intel CPU before 64-bit mode runs them, and SETcc whose ModRM
//   reg field is not 0, which the CPU ignores; also MOVZX and MOVSX from a word into a
//   word register (a plain move) and BSWAP of a word register (its result is undefined,
//   but the CPU does not fault);
// - lists the x87's register aliases (FSTP1, FCOM2, ..., FSTP9) as "db", FFREEP aside;
// - joins WAIT with the x87 instruction after it, which the CPU runs as two instructions;
// - names F3 90 PAUSE and F3 0F BC/BD TZCNT/LZCNT, later CPUs' instructions: a Pentium
//   ignores the F3 and runs NOP, BSF and BSR;
// - accepts encodings the CPU refuses, which the decoder marks invalid and so are not
//   compared: LOCK on instructions that cannot take it, MOV into CS and segment register
//   numbers 6 and 7, protected-mode and system instructions, instructions over 15 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/disasm/instruction_text.h"
#include "debugger/disasm/x86_text.h"
#include "cpu/x86/decoder.h"
#include "cpu/x86/opcode_maps.h"
#include "cpu/x87/opcode_map.h"
#include "tests/support/fixture_files.h"
#include "tests/support/ndisasm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned SLOT_SIZE = 16;  // the longest valid instruction, and a NOP after it
// Runs of ndisasm each list this many slots, so that the command line stays short.
constexpr std::size_t SLOTS_PER_RUN = 3000;

// Bytes after the opcode and ModRM: a SIB, displacements and immediates of any size.
const Bytes filler = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33};

x86::X86Instruction decode_bytes(const Bytes& bytes)
{
    return x86::decode_x86([&bytes](unsigned k) { return k < bytes.size() ? bytes[k] : std::uint8_t{0x90}; });
}

// Where ndisasm does not decode what the CPU runs (see the top of the file).
bool ndisasm_differs(const x86::X86Instruction& instruction)
{
    const x86::OpcodeRow& row = instruction.entry;
    if (instruction.counted_opcode == 0x82 || instruction.counted_opcode == 0x9B)
        return true;
    // Later CPUs' names for F3 90 and F3 0F BC/BD; ndisasm also spells a prefixed 90 XCHG.
    if (instruction.counted_opcode == 0x90 && instruction.prefixes.count != 0)
        return true;
    if ((instruction.opcode == 0x0FBC || instruction.opcode == 0x0FBD) && instruction.prefixes.rep == x86::Rep::rep)
        return true;
    if ((instruction.opcode == 0xF6 || instruction.opcode == 0xF7) && instruction.reg() == 1)
        return true;
    if (row.family == x86::Family::setcc && instruction.reg() != 0)
        return true;
    // The x87's register aliases, FFREEP aside.
    if (instruction.x87 != nullptr && x87_alias_ndisasm_lacks(instruction.x87->mnemonic))
        return true;
    const bool word_sized = instruction.operand_size == 16;
    if ((instruction.opcode == 0x0FB7 || instruction.opcode == 0x0FBF || row.family == x86::Family::bswap) && word_sized)
        return true;
    return row.family == x86::Family::shift && row.sub == static_cast<std::uint8_t>(x86::Shift::sal);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The first word that is not a prefix, in lower case and in this decoder's spelling.
std::string normalised_mnemonic(const std::string& text)
{
    static const std::set<std::string> prefixes = {
        "o16", "o32", "a16", "a32", "lock", "rep", "repe", "repz", "repne", "repnz",
        "es", "cs", "ss", "ds", "fs", "gs", "bnd", "xacquire", "xrelease"};
    // ndisasm's names for the same conditions and instructions.
    static const std::map<std::string, std::string> synonyms = {
        {"jc", "jb"},     {"jnc", "jnb"},     {"jna", "jbe"},     {"ja", "jnbe"},
        {"jpe", "jp"},    {"jpo", "jnp"},     {"jnge", "jl"},     {"jge", "jnl"},
        {"jng", "jle"},   {"jg", "jnle"},     {"jae", "jnb"},     {"jnae", "jb"},
        {"je", "jz"},     {"jne", "jnz"},
        {"setc", "setb"}, {"setnc", "setnb"}, {"setna", "setbe"}, {"seta", "setnbe"},
        {"setpe", "setp"}, {"setpo", "setnp"}, {"setnge", "setl"}, {"setge", "setnl"},
        {"setng", "setle"}, {"setg", "setnle"}, {"sete", "setz"}, {"setne", "setnz"},
        {"xlatb", "xlat"}, {"retn", "ret"},   {"int3", "int3"},   {"icebp", "int1"},
        {"pushaw", "pusha"}, {"popaw", "popa"}, {"pushfw", "pushf"}, {"popfw", "popf"},
        {"iretw", "iret"}, {"fwait", "wait"}, {"retd", "ret"}, {"retfd", "retf"},
    };
    std::istringstream words(lower(text));
    for (std::string word; words >> word;) {
        if (prefixes.count(word) != 0)
            continue;
        const auto synonym = synonyms.find(word);
        return synonym != synonyms.end() ? synonym->second : word;
    }
    return "";
}

struct Mismatch {
    Bytes bytes;
    unsigned our_length;
    std::string our_text;
    NdisasmLine theirs;
};

std::string describe(const Mismatch& m)
{
    std::string hex;
    for (std::uint8_t b : m.bytes)
        hex += hex_digits(b, 2);
    return hex.substr(0, 2 * m.our_length + 4) + ": " + std::to_string(m.our_length) + " \"" + m.our_text +
           "\" vs ndisasm " + std::to_string(m.theirs.length) + " \"" + m.theirs.text + "\"";
}

// Each case sits in a slot of its own, filled up with NOPs, with an ndisasm sync point at
// the slot's start so that a disagreement cannot spill into the next case. Returns the
// valid cases where the length or the mnemonic differ.
std::vector<Mismatch> compare_with_ndisasm(const std::string& ndisasm, const std::vector<Bytes>& cases, unsigned& compared)
{
    ScratchFolder folder;
    const std::string file = folder.file("cases.bin");
    std::vector<Mismatch> mismatches;
    for (std::size_t first = 0; first < cases.size(); first += SLOTS_PER_RUN) {
        const std::size_t count = std::min(SLOTS_PER_RUN, cases.size() - first);
        Bytes image(count * SLOT_SIZE, 0x90);
        std::string command = ndisasm + " -b 16";
        for (std::size_t i = 0; i < count; ++i) {
            const Bytes& bytes = cases[first + i];
            std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), SLOT_SIZE - 1), image.begin() + i * SLOT_SIZE);
            command += " -s " + std::to_string(i * SLOT_SIZE);
        }
        write_whole_file(file, image);
        const auto lines = ndisasm_lines(command + " " + file);

        for (std::size_t i = 0; i < count; ++i) {
            const Bytes slot(image.begin() + i * SLOT_SIZE, image.begin() + (i + 1) * SLOT_SIZE);
            const x86::X86Instruction ours = decode_bytes(slot);
            if (!ours.valid || ndisasm_differs(ours))
                continue;
            const auto found = lines.find(static_cast<unsigned>(i * SLOT_SIZE));
            const NdisasmLine theirs = found != lines.end() ? found->second : NdisasmLine{};
            const std::string text = x86_instruction_text(ours);
            if (theirs.length != ours.length || normalised_mnemonic(theirs.text) != normalised_mnemonic(text))
                mismatches.push_back({slot, ours.length, text, theirs});
            ++compared;
        }
    }
    return mismatches;
}

void expect_agreement(const std::vector<Bytes>& cases, unsigned minimum_compared)
{
    const std::string ndisasm = find_on_path("ndisasm");
    if (ndisasm.empty())
        GTEST_SKIP() << "ndisasm (from the nasm package) is not on PATH: nothing compared";
    unsigned compared = 0;
    const std::vector<Mismatch> mismatches = compare_with_ndisasm(ndisasm, cases, compared);
    // The first mismatch of each opcode, so that one wrong row does not hide the others.
    std::string report;
    std::set<std::uint16_t> reported;
    for (const Mismatch& m : mismatches)
        if (reported.size() < 40 && reported.insert(decode_bytes(m.bytes).opcode).second)
            report += describe(m) + "\n";
    EXPECT_EQ(mismatches.size(), 0u) << report;
    EXPECT_GE(compared, minimum_compared);
}

// Every opcode after the given prefixes: all 256 ModRM bytes where it reads one, or the
// given sample of them.
std::vector<Bytes> opcode_cases(const Bytes& prefixes, const std::vector<std::uint8_t>& modrm_values)
{
    std::vector<Bytes> cases;
    auto add = [&](const Bytes& opcode) {
        Bytes probe = opcode;
        probe.push_back(0);
        if (!decode_bytes(probe).has_modrm) {
            Bytes bytes = prefixes;
            bytes.insert(bytes.end(), opcode.begin(), opcode.end());
            bytes.insert(bytes.end(), filler.begin(), filler.end());
            cases.push_back(bytes);
            return;
        }
        for (std::uint8_t modrm : modrm_values) {
            Bytes bytes = prefixes;
            bytes.insert(bytes.end(), opcode.begin(), opcode.end());
            bytes.push_back(modrm);
            bytes.insert(bytes.end(), filler.begin(), filler.end());
            cases.push_back(bytes);
        }
    };
    for (unsigned b = 0; b < 256; ++b) {
        const x86::OpcodeRow& row = x86::one_byte_map[b];
        if (row.family == x86::Family::prefix)
            continue;
        if (row.family == x86::Family::two_byte) {
            for (unsigned second = 0; second < 256; ++second)
                add({0x0F, static_cast<std::uint8_t>(second)});
        } else {
            add({static_cast<std::uint8_t>(b)});
        }
    }
    return cases;
}

std::vector<std::uint8_t> every_modrm()
{
    std::vector<std::uint8_t> all(256);
    for (unsigned i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    return all;
}

TEST(NdisasmCompare, EveryOpcodeWithEveryModrm)
{
    expect_agreement(opcode_cases({}, every_modrm()), 20000);
}

TEST(NdisasmCompare, EveryOpcodeWithEveryModrmIn32BitAddressing)
{
    expect_agreement(opcode_cases({0x67}, every_modrm()), 20000);
}

TEST(NdisasmCompare, EverySibByte)
{
    std::vector<Bytes> cases;
    for (std::uint8_t modrm : {0x04, 0x44, 0x84, 0x3C})
        for (unsigned sib = 0; sib < 256; ++sib) {
            Bytes bytes = {0x67, 0x8B, modrm, static_cast<std::uint8_t>(sib)};
            bytes.insert(bytes.end(), filler.begin(), filler.end());
            cases.push_back(bytes);
        }
    expect_agreement(cases, 1024);
}

TEST(NdisasmCompare, PrefixCombinations)
{
    // Register, 16-bit memory, SIB, direct and displaced forms.
    const std::vector<std::uint8_t> sample = {0x00, 0x04, 0x05, 0x06, 0x44, 0x46, 0x84, 0x86, 0xC1, 0x3F, 0xFD};
    const std::vector<Bytes> prefix_sets = {
        {0x66}, {0x66, 0x67}, {0x26}, {0x64, 0x66}, {0xF3}, {0xF2}, {0x2E, 0x3E}, {0x66, 0x66}, {0x67, 0x26, 0x66},
    };
    std::vector<Bytes> cases;
    for (const Bytes& prefixes : prefix_sets) {
        const std::vector<Bytes> more = opcode_cases(prefixes, sample);
        cases.insert(cases.end(), more.begin(), more.end());
    }
    expect_agreement(cases, 10000);
}

TEST(NdisasmCompare, RandomByteStreams)
{
    std::mt19937 random(20240601);  // a fixed seed: the same streams on every run
    std::vector<Bytes> cases(30000, Bytes(SLOT_SIZE - 1));
    for (Bytes& bytes : cases)
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random());
    expect_agreement(cases, 20000);
}

}  // namespace
