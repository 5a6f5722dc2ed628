// The -x machine's x87 as a part of the machine: its state at the start, and its stores
// seen by the decoded-code check like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "cpu/engine/execute.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/x86/start.h"
#include "cpu/engine/run_flags.h"

namespace {

struct X87InTheMachine : testing::Test {
    void SetUp() override
    {
        machine_kind = MachineKind::pc;
        std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
        forget_decoded_code();
        run_active = 0;
    }
    // The counts of the run go, so that other tests start from none.
    void TearDown() override
    {
        forget_decoded_code();
        instruction_count = 0;
        std::fill(std::begin(opcode_counts), std::end(opcode_counts), 0);
        machine_kind = MachineKind::subset;
    }
};

TEST_F(X87InTheMachine, StartsWithTheX87AsFninitLeavesIt)
{
    x87_unit.control = 0x0C00;
    x87_unit.status = 0x3800;
    x87_unit.tags = 0;
    cpu_halted = true;
    reset_pc_registers();
    EXPECT_EQ(x87_unit.control, fcw::AFTER_INIT);
    EXPECT_EQ(x87_unit.status, 0);
    EXPECT_EQ(x87_unit.tags, 0xFFFF);
    EXPECT_FALSE(cpu_halted);
}

TEST_F(X87InTheMachine, AnX87StoreIntoDecodedCodeIsSeen)
{
    reset_pc_registers();
    const std::uint8_t code[] = {
        0xD9, 0xEE,              // FLDZ
        0xDF, 0x1E, 0x08, 0x01,  // FISTP word [0108]: two zero bytes over the INCs
        0x90, 0x90,              // NOP NOP
        0x40, 0x40,              // INC AX, INC AX; then ADD [BX+SI],AL
        0xF4,                    // HLT
    };
    std::memcpy(guest_memory + linear_address(cpu.CS, 0x0100), code, sizeof code);
    // The store retires the block it lies in: the engine leaves, and the run loop enters
    // it again at the changed code.
    for (int entries = 0; entries < 4 && !cpu_halted; ++entries)
        run_engine(100);
    EXPECT_EQ(cpu.AX, 0);
    EXPECT_EQ(cpu.IP, 0x010B);
    EXPECT_TRUE(cpu_halted);
}

}  // namespace
