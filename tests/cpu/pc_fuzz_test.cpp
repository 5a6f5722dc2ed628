// Random -x guests: streams of valid instructions of every form the decoder knows, with
// random data around them, run by the engine until they stop (an unknown opcode, HLT,
// a stop of the run) or a cap. Under the sanitizer build (make asan) this is where a
// guest that reaches host memory it should not shows. Each guest runs twice, with
// budgets that cut its blocks apart in different places: a run that ended by itself
// must end the same way both times, registers and memory alike.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/run_flags.h"
#include "cpu/engine/run_stats.h"
#include "cpu/x86/decoder.h"
#include "cpu/x86/start.h"
#include "tests/cpu/differential.h"
#include "tests/cpu/pc_run_reset.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// About `size` bytes of valid instructions, each from random bytes that decode.
Bytes random_program(std::mt19937& random, std::size_t size)
{
    Bytes program;
    while (program.size() < size) {
        Bytes b(x86::MAX_LENGTH);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(random());
        const x86::X86Instruction insn = x86::decode_x86([&](unsigned k) { return b[k]; });
        if (insn.valid)
            program.insert(program.end(), b.begin(), b.begin() + insn.length);
    }
    return program;
}

struct Outcome {
    bool ended = false;  // by itself, before the cap
    std::uint64_t instructions = 0;
    differential::Registers registers{};
    std::vector<std::uint8_t> memory;
};

constexpr std::uint64_t CAP = 200000;

Outcome run_guest(const Bytes& image, std::uint32_t seed, std::int64_t budget)
{
    std::mt19937 random(seed);
    for (std::uint32_t a = 0; a < GUEST_MEMORY_SIZE; ++a)
        guest_memory[a] = static_cast<std::uint8_t>(random());
    std::memset(guest_memory, 0, 0x400);  // the vector table: every interrupt to 0000:0000
    std::memcpy(guest_memory + linear_address(PC_PSP_SEGMENT, 0x0100), image.data(), image.size());
    machine_kind = MachineKind::pc;
    forget_decoded_code();
    reset_pc_registers();
    cpu.IF = 0;
    instruction_count = 0;
    run_active = 1;
    stop_request = 0;
    messages_on = 0;
    testing::internal::CaptureStdout();
    while (run_active != 0 && stop_request == 0 && !cpu_halted && instruction_count < CAP) {
        run_engine(budget);
        sync_engine_counts();
    }
    testing::internal::GetCapturedStdout();
    Outcome o;
    o.ended = instruction_count < CAP;
    o.instructions = instruction_count;
    o.registers = differential::our_registers();
    o.memory.assign(guest_memory, guest_memory + GUEST_MEMORY_SIZE);
    return o;
}

class PcFuzz : public testing::Test {
protected:
    void TearDown() override { reset_after_pc_runs(); }
};

TEST_F(PcFuzz, RandomGuestsRunAndEndTheSameWayWhateverTheBudget)
{
    std::mt19937 random(4096);
    unsigned ended = 0, long_runs = 0;
    for (std::uint32_t guest = 0; guest < 40; ++guest) {
        SCOPED_TRACE("guest " + std::to_string(guest));
        const Bytes image = random_program(random, 4096);
        const Outcome whole = run_guest(image, guest, 4096);
        const Outcome cut = run_guest(image, guest, 61);
        EXPECT_EQ(whole.ended, cut.ended);
        if (whole.ended && cut.ended) {
            ++ended;
            EXPECT_EQ(whole.instructions, cut.instructions);
            EXPECT_EQ(differential::describe(whole.registers), differential::describe(cut.registers));
            EXPECT_EQ(whole.registers.ip, cut.registers.ip);
            EXPECT_TRUE(whole.memory == cut.memory) << "guest memory differs";
        }
        if (whole.instructions > 1000)
            ++long_runs;
    }
    EXPECT_GT(ended, 10u) << "guests that ended by themselves";
    EXPECT_GT(long_runs, 3u) << "guests that ran more than a thousand instructions";
}

}  // namespace
