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
#include "machine/memory.h"

namespace {

std::vector<std::uint8_t> read_guest(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Loaded at 1586:0100 like the program does: reset, then CX = the file's size.
void load_guest(const std::vector<std::uint8_t>& image)
{
    std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
    std::memcpy(guest_memory + linear_address(LOAD_SEGMENT, 0x0100), image.data(), image.size());
    cpu_reset();
    cpu.CX = static_cast<std::uint16_t>(image.size());
    stop_request = 0;
}

// Runs until the guest's RET asks for the stop.
void run_until_stop()
{
    forget_decoded_code();
    while (stop_request == 0)
        run_engine(4096);
    sync_engine_counts();
}

double measured_instructions = 0;
double measured_seconds = 0;

void BM_bench_intro(benchmark::State& state)
{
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
        measured_instructions += static_cast<double>(instruction_count - before);
        measured_seconds += elapsed.count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(instructions));
    state.counters["guest_instructions"] =
        benchmark::Counter(static_cast<double>(instructions) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_bench_intro)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (measured_seconds > 0)
        std::printf("%.0f M guest instructions/s\n", measured_instructions / measured_seconds / 1e6);
    return 0;
}
