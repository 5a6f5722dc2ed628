// Guest instructions per second of the interpreter on an intro-like guest, run with
// the same steps as the run loop: opcode at CS:IP, its counter, one instruction, the
// instruction count, the stop test.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/run_flags.h"
#include "machine/run_stats.h"
#include "machine/cpu_state.h"
#include "machine/execute.h"
#include "machine/machine_kind.h"
#include "machine/memory.h"
#include "machine/x86/real_start.h"

namespace {

std::vector<std::uint8_t> read_guest(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Loaded like the program does: at 1586:0100 with CX = the file's size, or with -x at
// 0190:0100 in DOS's start state.
void load_guest(const std::vector<std::uint8_t>& image)
{
    std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
    if (machine_kind == MachineKind::extended) {
        std::memcpy(guest_memory + linear_address(EXTENDED_PSP_SEGMENT, 0x0100), image.data(), image.size());
        prepare_extended_machine();
        reset_extended_registers();
    } else {
        std::memcpy(guest_memory + linear_address(LOAD_SEGMENT, 0x0100), image.data(), image.size());
        cpu_reset();
        cpu.CX = static_cast<std::uint16_t>(image.size());
    }
    stop_request = 0;
    run_active = 1;
}

// Runs until the guest's RET asks for the stop.
void run_until_stop()
{
    forget_decoded_code();
    // The subset's RET asks for the stop; with -x the RET reaches INT 20h, which ends it.
    while (stop_request == 0 && run_active != 0)
        run_engine(4096);
    sync_engine_counts();
}

double measured_instructions[2] = {0, 0};
double measured_seconds[2] = {0, 0};

void bench_intro(benchmark::State& state, MachineKind kind)
{
    machine_kind = kind;
    const auto k = static_cast<unsigned>(kind);
    const std::vector<std::uint8_t> image = read_guest(ZEMBO_GUESTS "/bench_intro.com");
    if (image.empty()) {
        state.SkipWithError("bench_intro.com not found");
        return;
    }
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_guest(image);
        const std::uint64_t before = instruction_count;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        run_until_stop();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        instructions += instruction_count - before;
        measured_instructions[k] += static_cast<double>(instruction_count - before);
        measured_seconds[k] += elapsed.count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(instructions));
    state.counters["guest_instructions"] =
        benchmark::Counter(static_cast<double>(instructions) / static_cast<double>(state.iterations()));
    machine_kind = MachineKind::subset;
}

void BM_bench_intro(benchmark::State& state) { bench_intro(state, MachineKind::subset); }
void BM_bench_intro_extended(benchmark::State& state) { bench_intro(state, MachineKind::extended); }
BENCHMARK(BM_bench_intro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bench_intro_extended)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* names[2] = {"", " with -x"};
    for (unsigned k = 0; k < 2; ++k)
        if (measured_seconds[k] > 0)
            std::printf("%.0f M guest instructions/s%s\n", measured_instructions[k] / measured_seconds[k] / 1e6, names[k]);
    return 0;
}
