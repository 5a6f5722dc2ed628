// The lengths the disassembler measures agree with a real disassembler (ndisasm) on every
// form whose operands it decodes: every ModRM byte of the ModRM and group opcodes, the
// immediate and branch opcodes, and the one-byte instructions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/disasm/decoder.h"
#include "debugger/disasm/disasm_tables.h"
#include "debugger/disasm/instruction_text.h"
#include "cpu/engine/cpu_state.h"
#include "tests/debugger/guest_code.h"
#include "tests/support/find_program.h"
#include "tests/support/fixture_files.h"
#include "tests/support/ndisasm.h"

namespace {

// Templates without a placeholder that name a prefix, or an instruction whose operand
// bytes they leave undecoded; and WAIT, which ndisasm joins with the instruction after it.
bool names_more_than_it_measures(std::uint8_t opcode)
{
    switch (opcode) {
    case 0x0F:                                                  // two-byte opcodes
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:  // segment prefixes
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:     // size, LOCK and REP prefixes
    case 0x9B:                                                  // WAIT
    case 0xD4: case 0xD5:                                       // AAM, AAD and their base
    case 0xE0: case 0xE1: case 0xE2: case 0xE3:                 // LOOP family, JCXZ
        return true;
    default:
        return opcode >= 0xD8 && opcode <= 0xDF;  // ESC and its ModRM
    }
}

// The cases of one opcode; each is the opcode, the ModRM byte when it has one, and enough
// further bytes for any displacement and immediate.
std::vector<std::vector<std::uint8_t>> cases_of(std::uint8_t opcode)
{
    const Shape shape = template_shape(opcode_templates[opcode]);
    if (std::strchr(opcode_templates[opcode], '?') != nullptr)
        return {};
    if (shape == Shape::plain)
        return names_more_than_it_measures(opcode) ? std::vector<std::vector<std::uint8_t>>{}
                                                   : std::vector<std::vector<std::uint8_t>>{{opcode}};
    if (!has_modrm(shape))
        return {{opcode, 0x12, 0x34}};

    std::vector<std::vector<std::uint8_t>> cases;
    for (unsigned modrm = 0; modrm < 256; ++modrm) {
        const bool memory_form = (modrm >> 6) != 3;
        // D0 memory forms are shown as the interpreter runs them, without displacement.
        if (opcode == 0xD0 && memory_form)
            continue;
        DecodedInstruction probe;
        probe.shape = shape;
        probe.bytes = {opcode, static_cast<std::uint8_t>(modrm)};
        if (is_group(shape) && std::strcmp(group_operation(probe), "??") == 0)
            continue;
        cases.push_back({opcode, static_cast<std::uint8_t>(modrm), 0x12, 0x34, 0x56, 0x78});
    }
    return cases;
}

// "81 C3 (~1)": the opcode, the ModRM byte if any, the template.
std::string case_name(const std::vector<std::uint8_t>& bytes)
{
    std::string name = hex_digits(bytes[0], 2);
    if (bytes.size() > 1) {
        name += ' ';
        name += hex_digits(bytes[1], 2);
    }
    name += " (";
    name += opcode_templates[bytes[0]];
    name += ')';
    return name;
}

// Each case sits in a slot of its own, filled up with NOPs, with an ndisasm sync point at
// the slot's start so that a disagreement cannot spill into the next case.
constexpr unsigned SLOT_SIZE = 8;

TEST(NdisasmLengths, AgreeOnEveryFullyDecodedForm)
{
    const std::string ndisasm = find_on_path("ndisasm");
    if (ndisasm.empty())
        GTEST_SKIP() << "ndisasm (from the nasm package) is not on PATH: lengths not compared";

    ScratchFolder folder;
    const std::string file = folder.file("cases.bin");
    unsigned compared = 0;
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        const auto cases = cases_of(static_cast<std::uint8_t>(opcode));
        if (cases.empty())
            continue;
        std::vector<std::uint8_t> image(cases.size() * SLOT_SIZE, 0x90);
        std::vector<unsigned> measured;
        std::string command = ndisasm + " -b 16";
        for (std::size_t i = 0; i < cases.size(); ++i) {
            place_code(LOAD_SEGMENT, 0x0100, cases[i]);
            const DecodedInstruction instruction = decode_instruction(LOAD_SEGMENT, 0x0100);
            measured.push_back(instruction.length);
            std::copy_n(instruction.bytes.begin(), instruction.length, image.begin() + i * SLOT_SIZE);
            command += " -s " + std::to_string(i * SLOT_SIZE);
        }
        write_whole_file(file, image);
        const auto lengths = ndisasm_lines(command + " " + file);

        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto found = lengths.find(static_cast<unsigned>(i * SLOT_SIZE));
            ASSERT_NE(found, lengths.end()) << "ndisasm listed nothing at a case of opcode " << hex_digits(opcode, 2);
            EXPECT_EQ(measured[i], found->second.length)
                << "case " << case_name(cases[i]);
            ++compared;
        }
    }
    // Every fully decoded opcode took part: 0x80-0x8F alone hold more than 2000 forms.
    EXPECT_GT(compared, 10000u);
}

}  // namespace
