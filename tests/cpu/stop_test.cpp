// The interpreter's stops: the 105 unknown opcodes and the zero divisor. Each leaves
// every register, flag and memory byte as it was, IP on the opcode, prints its message
// and hands control to the console.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cpu/engine/unknown.h"
#include "tests/cpu/instruction_table.h"

namespace {

const std::set<unsigned> unknown_opcodes = [] {
    std::set<unsigned> s = {0x0F, 0x26, 0x27, 0x2E, 0x2F, 0x36, 0x37, 0x3E, 0x3F, 0x69, 0x6F, 0x82, 0x84,
                            0x85, 0x87, 0x8D, 0x8F, 0xCE, 0xCF, 0xF4, 0xF8, 0xF9, 0xFF};
    const std::pair<unsigned, unsigned> ranges[] = {{0x62, 0x67}, {0x6B, 0x6D}, {0x91, 0xAA}, {0xAC, 0xAF},
                                                    {0xC0, 0xC2}, {0xC4, 0xCC}, {0xD1, 0xE3}, {0xE5, 0xED},
                                                    {0xF0, 0xF2}};
    for (const auto& [first, last] : ranges)
        for (unsigned op = first; op <= last; ++op)
            s.insert(op);
    return s;
}();

// A state in which every register and flag differs from the reset values.
void distinct_state()
{
    cpu.AX = 0x1111; cpu.CX = 0x2222; cpu.DX = 0x3333; cpu.BX = 0x0444;
    cpu.BP = 0x0555; cpu.SI = 0x0666; cpu.DI = 0x0777; cpu.SP = 0x8888;
    cpu.ES = 0x2000; cpu.SS = 0x3000; cpu.DS = 0x4000;
    cpu.CF = cpu.AF = cpu.SF = cpu.TF = cpu.IF = cpu.DF = cpu.OF = 1;
    cpu.PF = cpu.ZF = 0;
}

struct StopOutcome {
    std::string printed;
    bool graphics_after;
};

// Runs the instruction at CS:IP and checks that nothing but the stop flags changed.
StopOutcome run_expecting_stop(std::int32_t running)
{
    run_active = running;
    messages_on = 0;
    const CpuState before = cpu;
    const std::vector<std::uint8_t> memory_before = memory_copy();
    testing::internal::CaptureStdout();
    run_one_instruction();
    std::fflush(stdout);
    StopOutcome outcome{testing::internal::GetCapturedStdout(), adapter_mode() == AdapterMode::graphics};
    expect_same_state(cpu, before);
    expect_same_memory(memory_before);
    EXPECT_EQ(messages_on, 1);
    EXPECT_EQ(run_active, 0);
    EXPECT_EQ(stop_request, 0);
    return outcome;
}

TEST(UnknownOpcodes, ThereAreExactly105)
{
    EXPECT_EQ(unknown_opcodes.size(), 105u);
}

// The first unknown opcode of a session says, once, that -x runs the whole PC.
TEST(UnknownOpcodes, TheFirstOneWithoutXSaysWhatXDoes)
{
    pc_hint_given = false;
    reset_machine();
    place_bytes({0x0F, 0x00});
    EXPECT_EQ(run_expecting_stop(0).printed,
              "Instruction INCONNUE\n(avec -x, Zembo execute le PC entier : Pentium, x87, BIOS, DOS, VGA)\n");
    reset_machine();
    place_bytes({0x0F, 0x00});
    EXPECT_EQ(run_expecting_stop(0).printed, "Instruction INCONNUE\n");
}

TEST(UnknownOpcodes, EachStopsWithNothingChanged)
{
    pc_hint_given = true;  // said by the first one of a session
    for (const unsigned op : unknown_opcodes) {
        SCOPED_TRACE(op);
        reset_machine();
        distinct_state();
        place_bytes({static_cast<std::uint8_t>(op), 0x00, 0x00, 0x00});
        EXPECT_EQ(run_expecting_stop(0).printed, "Instruction INCONNUE\n");
    }
}

TEST(UnknownOpcodes, ARunningGuestIsSwitchedBackToTextMode)
{
    pc_hint_given = true;
    for (const std::uint8_t op : {0xFF, 0x0F, 0x26, 0xE8}) {
        SCOPED_TRACE(int{op});
        reset_machine();
        adapter_set_mode(0x13);
        place_bytes({op});
        const StopOutcome running = run_expecting_stop(1);
        EXPECT_EQ(running.printed, "Instruction INCONNUE\n");
        EXPECT_FALSE(running.graphics_after);

        reset_machine();
        adapter_set_mode(0x13);
        place_bytes({op});
        EXPECT_TRUE(run_expecting_stop(0).graphics_after) << "the console step does not switch modes";
    }
}

// Every other opcode is implemented: it neither prints nor stops the run.
TEST(UnknownOpcodes, The151OthersAreImplemented)
{
    unsigned implemented = 0;
    for (unsigned op = 0; op < 256; ++op) {
        if (unknown_opcodes.count(op) != 0)
            continue;
        SCOPED_TRACE(op);
        reset_machine();
        run_active = 1;
        place_bytes({static_cast<std::uint8_t>(op), 0x00, 0x00, 0x00});
        testing::internal::CaptureStdout();
        run_one_instruction();
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(run_active, 1);
        ++implemented;
    }
    EXPECT_EQ(implemented, 151u);
}

struct DivisionCase {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// DIV and IDIV by zero stop like an unknown opcode; nothing the decode did stays visible.
TEST(DivisionByZero, StopsWithNothingChanged)
{
    const DivisionCase cases[] = {
        {"F6 F3 DIV BL", {0xF6, 0xF3}},
        {"F6 FB IDIV BL", {0xF6, 0xFB}},
        {"F6 36 34 12 DIV with a memory form divides by DH", {0xF6, 0x36, 0x34, 0x12}},
        {"F7 F3 DIV BX", {0xF7, 0xF3}},
        {"F7 36 34 12 DIV word [1234]", {0xF7, 0x36, 0x34, 0x12}},
        {"F7 76 10 DIV word [BP+10]", {0xF7, 0x76, 0x10}},
        {"F7 FB IDIV BX", {0xF7, 0xFB}},
        {"F7 3E 34 12 IDIV by SI", {0xF7, 0x3E, 0x34, 0x12}},
    };
    for (const DivisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        distinct_state();
        cpu.BX = 0;
        cpu.DX = 0x0012;  // DH = 0
        cpu.SI = 0;
        write_word(linear_address(cpu.SS, cpu.BP + 0x10u), 0);
        // F6 divides by a register, never by the loaded byte, which is non-zero here.
        write_word(linear_address(cpu.DS, 0x1234), c.bytes[0] == 0xF7 ? 0 : 0x0005);
        place_bytes(c.bytes);
        EXPECT_EQ(run_expecting_stop(0).printed, "Division par zero\n");
    }
}

TEST(DivisionByZero, ARunningGuestIsSwitchedBackToTextMode)
{
    reset_machine();
    adapter_set_mode(0x13);
    place_bytes({0xF7, 0xF3});
    const StopOutcome outcome = run_expecting_stop(1);
    EXPECT_EQ(outcome.printed, "Division par zero\n");
    EXPECT_FALSE(outcome.graphics_after);
}

TEST(DivisionByZero, ANonZeroDivisorDoesNotStop)
{
    reset_machine();
    run_active = 1;
    cpu.AX = 10;
    cpu.BX = 0x0300;  // BL = 0, BH = 3
    place_bytes({0xF6, 0xF7});  // DIV BH
    run_one_instruction();
    EXPECT_EQ(cpu.AX, 3);
    EXPECT_EQ(run_active, 1);
    EXPECT_EQ(cpu.IP, 0x0102);
}

}  // namespace
