// A compare with an immediate, or a step of a register, right before a conditional jump
// runs in the engine as one handler with the jump. On both machines, every condition after
// every kind of fused instruction must leave what single steps leave: registers, flags
// and counts, the jump's included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/engine/pc_state.h"
#include "cpu/x86/start.h"
#include "tests/cpu/engine_runs.h"

namespace {

constexpr std::uint64_t NO_LIMIT = ~std::uint64_t{0};

// Operand pairs on both sides of every signed and unsigned boundary.
constexpr std::uint16_t pairs[][2] = {
    {5, 5}, {3, 7}, {7, 3}, {0x8000, 1}, {1, 0x8000}, {0xFFFF, 0}, {0x7FFF, 0xFFFF}, {0, 1},
};

// For each condition and pair: CMP AX,imm16, DEC CX, CMP AL,imm8 and CMP BL,imm8 (the
// group form), each followed by the jump over an INC BP that tallies the jumps not taken;
// then HLT, which stops the run on both machines.
std::vector<std::uint8_t> fused_jumps_guest()
{
    std::vector<std::uint8_t> code;
    const auto jump_over_tally = [&](unsigned condition) {
        code.insert(code.end(), {static_cast<std::uint8_t>(0x70 + condition), 0x01, 0x45});
    };
    for (unsigned condition = 0; condition < 16; ++condition) {
        for (const auto& pair : pairs) {
            const auto v_low = static_cast<std::uint8_t>(pair[0]), v_high = static_cast<std::uint8_t>(pair[0] >> 8);
            const auto w_low = static_cast<std::uint8_t>(pair[1]), w_high = static_cast<std::uint8_t>(pair[1] >> 8);
            code.insert(code.end(), {0xB8, v_low, v_high, 0x3D, w_low, w_high});  // mov ax, v; cmp ax, w
            jump_over_tally(condition);
            code.insert(code.end(), {0xB9, v_low, v_high, 0x49});  // mov cx, v; dec cx
            jump_over_tally(condition);
            code.insert(code.end(), {0x3C, w_low});  // cmp al, w
            jump_over_tally(condition);
            code.insert(code.end(), {0xB3, w_high, 0x80, 0xFB, v_high});  // mov bl, w >> 8; cmp bl, v >> 8
            jump_over_tally(condition);
        }
    }
    code.push_back(0xF4);
    return code;
}

struct Outcome {
    CpuState registers;
    std::uint64_t instructions;
    std::vector<std::uint64_t> opcodes;
};

Outcome outcome()
{
    sync_engine_counts();
    return {cpu, instruction_count, {std::begin(opcode_counts), std::end(opcode_counts)}};
}

void expect_same_outcome(const Outcome& engine, const Outcome& steps)
{
    expect_same_state(engine.registers, steps.registers);
    EXPECT_EQ(engine.instructions, steps.instructions);
    EXPECT_EQ(engine.opcodes, steps.opcodes);
}

TEST(JumpFusion, SubsetRunsEveryConditionAsSingleStepsDo)
{
    const std::vector<std::uint8_t> guest = fused_jumps_guest();
    load_guest_image(guest);
    run_engine_until_count(NO_LIMIT);
    const Outcome engine = outcome();
    load_guest_image(guest);
    step_until_count(NO_LIMIT);
    const Outcome steps = outcome();
    EXPECT_EQ(steps.registers.IP, 0x0100 + guest.size() - 1) << "the run ends on the HLT";
    EXPECT_GT(steps.registers.BP, 0);
    EXPECT_LT(steps.registers.BP, 16 * std::size(pairs) * 4);
    expect_same_outcome(engine, steps);
}

class PcJumpFusion : public testing::Test {
protected:
    void SetUp() override { machine_kind = MachineKind::pc; }
    void TearDown() override
    {
        forget_decoded_code();
        cpu_halted = false;
        instruction_count = 0;
        std::fill(std::begin(opcode_counts), std::end(opcode_counts), 0);
        machine_kind = MachineKind::subset;
    }

    static void start(const std::vector<std::uint8_t>& guest)
    {
        forget_decoded_code();
        std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
        reset_pc_registers();
        std::memcpy(guest_memory + linear_address(cpu.CS, 0x0100), guest.data(), guest.size());
        instruction_count = 0;
        std::fill(std::begin(opcode_counts), std::end(opcode_counts), 0);
        run_active = 1;
        stop_request = 0;
    }
};

TEST_F(PcJumpFusion, RunsEveryConditionAsSingleStepsDo)
{
    const std::vector<std::uint8_t> guest = fused_jumps_guest();
    start(guest);
    while (!cpu_halted && guest_running())
        run_engine(4096);
    const Outcome engine = outcome();
    start(guest);
    while (!cpu_halted && guest_running())
        step_once();
    const Outcome steps = outcome();
    EXPECT_TRUE(cpu_halted);
    EXPECT_GT(steps.registers.BP, 0);
    expect_same_outcome(engine, steps);
}

}  // namespace
