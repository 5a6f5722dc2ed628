// One time model for every way of running: the same instructions traced, counted, run as
// a batch or by a mix of them leave the same machine, across timer interrupts, at any -c.
// pc_tick_copy copies the BIOS tick count into DI and counts its rounds in SI, so an
// interrupt taken one instruction early or late shows in the registers.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/guest_clock.h"
#include "tests/support/fixture_files.h"
#include "tests/support/zembo_process.h"

namespace {

constexpr const char* GUEST = "pc_tick_copy";
// AX BX CX DX SP BP SI DI DS ES SS CS IP, as the snapshot's register block keeps them.
using Registers = std::array<unsigned, 13>;

// The first instruction at which the BIOS timer's interrupt is due under -c per_ms: the
// PIT counts 65,536 ticks before its first IRQ0.
std::uint64_t first_tick_instruction(std::uint32_t per_ms) { return scale_up(65536, per_ms * 1000ull, PIT_HZ); }

std::string repeated(const std::string& command, std::uint64_t times)
{
    std::string text;
    for (std::uint64_t k = 0; k < times; ++k)
        text += command;
    return text;
}

std::string count(std::uint64_t n)
{
    char text[32];
    std::snprintf(text, sizeof text, "c\n%llX\n", static_cast<unsigned long long>(n));
    return text;
}

// The registers of the console's last register block.
Registers last_console_registers(const std::string& output)
{
    const std::size_t at = output.rfind("EAX=");
    Registers r{};
    if (at == std::string::npos)
        return r;
    unsigned eax, ebx, ecx, edx, esp, ebp, esi, edi, ds, es, ss, cs, fs, gs, ip;
    const int read = std::sscanf(output.c_str() + at,
                                 "EAX=%X EBX=%X ECX=%X EDX=%X ESP=%X EBP=%X ESI=%X EDI=%X DS=%X ES=%X SS=%X "
                                 "CS=%X FS=%X GS=%X IP=%X",
                                 &eax, &ebx, &ecx, &edx, &esp, &ebp, &esi, &edi, &ds, &es, &ss, &cs, &fs, &gs, &ip);
    EXPECT_EQ(read, 15) << output.substr(at, 200);
    r = {eax & 0xFFFF, ebx & 0xFFFF, ecx & 0xFFFF, edx & 0xFFFF, esp & 0xFFFF, ebp & 0xFFFF, esi & 0xFFFF,
         edi & 0xFFFF, ds, es, ss, cs, ip};
    return r;
}

Registers console_run(std::uint32_t per_ms, const std::string& commands)
{
    ScratchFolder folder;
    copy_guest(folder, GUEST);
    const ProcessRun session =
        run_zembo(folder, {std::string(GUEST) + ".com", "-x", "-c", std::to_string(per_ms)}, "\n" + commands + "q\n");
    EXPECT_EQ(session.exit_status, 0);
    return last_console_registers(session.output);
}

Registers batch_run(std::uint32_t per_ms, std::uint64_t n)
{
    ScratchFolder folder;
    copy_guest(folder, GUEST);
    const ProcessRun session = run_zembo(
        folder, {std::string(GUEST) + ".com", "-x", "-c", std::to_string(per_ms), "-b", std::to_string(n)}, "");
    EXPECT_EQ(session.exit_status, 0) << session.output;
    const std::vector<std::uint8_t> snapshot = read_whole_file(folder.path / (std::string(GUEST) + ".zmb"));
    Registers r{};
    if (snapshot.size() < 0x100000 + 26)
        return r;
    for (std::size_t k = 0; k < r.size(); ++k)
        r[k] = snapshot[0x100000 + 2 * k] | snapshot[0x100000 + 2 * k + 1] << 8;
    return r;
}

struct SteppingCase {
    std::uint32_t per_ms;
    std::uint64_t instructions;
    bool trace_all;  // small enough to trace one by one
};

class SteppingTime : public ::testing::TestWithParam<SteppingCase> {};

TEST_P(SteppingTime, TraceCountBatchAndAMixLeaveTheSameMachine)
{
    const SteppingCase c = GetParam();
    const std::uint64_t n = c.instructions;
    const Registers batch = batch_run(c.per_ms, n);
    // At least two ticks went by.
    EXPECT_GE(batch[7], 2u) << "DI, the tick count";
    EXPECT_EQ(console_run(c.per_ms, count(n)), batch) << "c";
    // Counted up to just before the first interrupt, traced across it, counted on.
    const std::uint64_t tick = first_tick_instruction(c.per_ms);
    ASSERT_LT(tick + 20, n);
    EXPECT_EQ(console_run(c.per_ms, count(tick - 3) + repeated("t\n", 23) + count(n - tick - 20)), batch) << "mix";
    // Two counts that meet exactly where the interrupt is due.
    EXPECT_EQ(console_run(c.per_ms, count(tick) + count(n - tick)), batch) << "c to the tick, then c";
    if (c.trace_all)
        EXPECT_EQ(console_run(c.per_ms, repeated("t\n", n)), batch) << "t";
}

// The instructions run so far, from the line after the console's last register block.
std::uint64_t instructions_so_far(const std::string& output)
{
    const std::size_t at = output.rfind("Instructions=");
    unsigned long long n = 0;
    if (at == std::string::npos || std::sscanf(output.c_str() + at, "Instructions=%llX", &n) != 1)
        ADD_FAILURE() << "no count after the registers";
    return n;
}

// "r" across a timer interrupt (through the handler, back to the loop's JMP) and "p" on
// the JMP take part in the same time model: counted on to the batch's instructions, the
// machine is the batch's.
TEST(SteppingTimeMix, RunAndProceedThenCountLeaveTheBatchMachine)
{
    constexpr std::uint32_t PER_MS = 20;
    constexpr std::uint64_t N = 2500;
    const Registers batch = batch_run(PER_MS, N);
    ScratchFolder folder;
    copy_guest(folder, GUEST);
    ZemboProcess zembo(folder, {std::string(GUEST) + ".com", "-x", "-c", std::to_string(PER_MS)});
    int prompts = 0;
    const auto command = [&](const std::string& text) {
        zembo.write(text);
        ASSERT_TRUE(zembo.wait_for_output("Zembo :->", ++prompts)) << zembo.output();
    };
    command("\n");
    // On INC SI, the last instruction before the first tick is due.
    const std::uint64_t tick = first_tick_instruction(PER_MS);
    command(count(tick - 1));
    command("r\n010D\n");  // the JMP back to INC SI
    command("p\n");
    const std::uint64_t so_far = instructions_so_far(zembo.output());
    EXPECT_GT(so_far, tick + 5) << "the timer's handler ran within the r";
    ASSERT_LT(so_far, N);
    command(count(N - so_far));
    const std::string output = zembo.output();
    zembo.write("q\n");
    zembo.finish();
    EXPECT_EQ(last_console_registers(output), batch);
}

INSTANTIATE_TEST_SUITE_P(Cycles, SteppingTime,
                         ::testing::Values(SteppingCase{1, 300, true}, SteppingCase{20, 2500, true},
                                           SteppingCase{20000, 2300000, false}),
                         [](const auto& info) { return "c" + std::to_string(info.param.per_ms); });

}  // namespace
