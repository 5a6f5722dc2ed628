// Guest instructions per second of the run engine alone, on an intro-like guest, on a
// guest of short blocks that stores into its own code page and on two x87 guests of -x
// (a fixed loop, and the rings picture's frame), and of the single-step path
// (execute_instruction per instruction, counted as the run loop counts a single step),
// which is what the interpreter's old loop did, and of a guest that writes the -x VGA's
// planes through its graphics controller. Prints one line per figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/engine/run_flags.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/x86/start.h"
#include "devices/guest_clock.h"

namespace {

std::vector<std::uint8_t> read_guest(const std::string& name)
{
    std::ifstream file(std::string(ZEMBO_GUESTS "/") + name + ".com", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Loaded like the program does: at 1586:0100 with CX = the file's size, or with -x at
// 0190:0100 in DOS's start state.
void load_guest(const std::vector<std::uint8_t>& image)
{
    std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
    if (machine_kind == MachineKind::pc) {
        std::memcpy(guest_memory + linear_address(PC_PSP_SEGMENT, 0x0100), image.data(), image.size());
        // Guest time from the count, as a batch takes it: each run starts at time 0, so the
        // mode set does not first draw the frames of the time the benchmark took to get here.
        guest_clock().use_instruction_count(20000);
        prepare_pc_machine();
        reset_pc_registers();
    } else {
        std::memcpy(guest_memory + linear_address(LOAD_SEGMENT, 0x0100), image.data(), image.size());
        cpu_reset();
        cpu.CX = static_cast<std::uint16_t>(image.size());
    }
    stop_request = 0;
    run_active = 1;
    forget_decoded_code();
}

// Both run until the guest ends: the subset's RET asks for the stop; with -x the RET
// reaches INT 20h.
bool running() { return stop_request == 0 && run_active != 0; }

void run_with_engine()
{
    while (running())
        run_engine(4096);
    sync_engine_counts();
}

void run_single_steps()
{
    while (running()) {
        const std::uint8_t opcode = current_opcode();
        execute_instruction(opcode);
        ++instruction_count;
        ++opcode_counts[opcode];
    }
}

struct Figure {
    const char* label;
    const char* guest;
    void (*run)();
    MachineKind machine;
    bool debug_points = false;
    double instructions = 0;
    double seconds = 0;
};

Figure figures[] = {
    {"engine alone, intro-like guest", "bench_intro", run_with_engine, MachineKind::subset},
    {"engine alone, intro-like guest, -x", "bench_intro", run_with_engine, MachineKind::pc},
    {"engine alone, intro-like guest, debug points", "bench_intro", run_with_engine, MachineKind::subset, true},
    {"engine alone, short blocks", "bench_short_blocks", run_with_engine, MachineKind::subset},
    {"single-step path, intro-like guest", "bench_intro", run_single_steps, MachineKind::subset},
    {"engine alone, planar-writing guest, -x", "bench_planar", run_with_engine, MachineKind::pc},
    {"engine alone, x87 loop, -x", "bench_x87_loop", run_with_engine, MachineKind::pc},
    {"engine alone, x87 rings picture, -x", "x_rings", run_with_engine, MachineKind::pc},
};

void measure(benchmark::State& state, Figure* figure)
{
    const std::vector<std::uint8_t> image = read_guest(figure->guest);
    if (image.empty()) {
        std::fprintf(stderr, "%s.com not found in " ZEMBO_GUESTS "\n", figure->guest);
        state.SkipWithError("guest not found");
        return;
    }
    machine_kind = figure->machine;
    // A breakpoint and a watch that the guest never reaches: what having them set costs.
    if (figure->debug_points) {
        toggle_breakpoint(linear_address(LOAD_SEGMENT, 0x8000));
        add_watch({linear_address(LOAD_SEGMENT, 0x9000), 16});
    }
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_guest(image);
        const std::uint64_t before = instruction_count;
        if (figure->debug_points)
            mark_watched_bytes();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        figure->run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        instructions += instruction_count - before;
        figure->instructions += static_cast<double>(instruction_count - before);
        figure->seconds += elapsed.count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(instructions));
    machine_kind = MachineKind::subset;
    clear_breakpoints();
    clear_watches();
}

// The figures are printed as one line each; Google Benchmark's own table is left out.
class QuietReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>&) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    for (Figure& figure : figures)
        benchmark::RegisterBenchmark(figure.label, measure, &figure)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QuietReporter quiet;
    benchmark::RunSpecifiedBenchmarks(&quiet);
    benchmark::Shutdown();
    for (const Figure& figure : figures)
        if (figure.seconds > 0)
            std::printf("%-40s %6.0f M guest instructions/s\n", figure.label,
                        figure.instructions / figure.seconds / 1e6);
    return 0;
}
