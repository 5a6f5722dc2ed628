// Going back in time after a long history without -c: a guest run at the host's full
// speed for some seconds of guest time (which follows the host's clock), then the memory
// its recorded inputs and checkpoints take and the time going back to twenty points of
// its history takes, with the history's usual limit.
//   history_bench [GUEST] [SECONDS]    (demo and 10 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/run_loop.h"
#include "app/time_travel_run.h"
#include "tests/support/pc_history_start.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const std::string guest = argc > 1 ? argv[1] : "demo";
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    ScratchFolder folder;
    std::filesystem::copy_file(std::filesystem::path(ZEMBO_GUESTS) / (guest + ".com"), folder.path / (guest + ".com"));
    guest_clock().use_host_time();
    Session session = start_pc_with_history(folder, guest, FIRST_CHECKPOINT_SPACING, CHECKPOINT_MEMORY_LIMIT);
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        RunRequest forward{RunKind::count};
        forward.count = 2000000;
        if (run_guest(session, forward) != RunResult::count_done) {
            std::fprintf(stderr, "%s ended before %d s\n", guest.c_str(), seconds);
            return 1;
        }
    }
    const std::uint64_t present = instruction_count;
    std::printf("history of %s, %d s without -c: %.2f billion instructions, %zu readings of the host (%.1f MB), "
                "%zu checkpoints (%.1f MB) %llu million instructions apart\n",
                guest.c_str(), seconds, static_cast<double>(present) / 1e9, recorded_inputs(),
                static_cast<double>(recorded_input_bytes()) / 1e6, checkpoints_kept(),
                static_cast<double>(checkpoint_bytes()) / 1e6,
                static_cast<unsigned long long>(checkpoint_spacing() / 1000000));
    double worst = 0;
    double total = 0;
    constexpr int POINTS = 20;
    for (int k = 1; k <= POINTS; ++k) {
        RunRequest back{RunKind::back};
        back.back_to = std::max(history_begins_at, present - present / (POINTS + 1) * static_cast<std::uint64_t>(k));
        const Clock::time_point asked = Clock::now();
        if (run_guest(session, back) != RunResult::went_back || instruction_count != back.back_to) {
            std::fprintf(stderr, "going back to %llu failed\n", static_cast<unsigned long long>(back.back_to));
            return 1;
        }
        const double took = ms_since(asked);
        worst = std::max(worst, took);
        total += took;
    }
    std::printf("going back anywhere in it: %.1f ms on average, %.1f ms at worst\n", total / POINTS, worst);
    end_pc_history();
    return 0;
}
