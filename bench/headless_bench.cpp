// The real program end to end: build/zembo run headless on the long intro-like guest until
// its RET. Prints the guest instructions per second of the whole run (start-up included)
// and the run's peak resident memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/app/headless_free_run.h"

int main(int argc, char** argv)
{
    setenv("ZEMBO_BINARY", ZEMBO_BINARY_PATH, 0);
    setenv("ZEMBO_GUESTS", ZEMBO_GUESTS, 0);
    const std::string guest = argc > 1 ? argv[1] : "bench_intro_long";
    const FreeRunFigures run = headless_free_run(guest);
    if (run.exit_status != 0 || run.instructions == 0 || run.seconds <= 0) {
        std::fprintf(stderr, "the headless run of %s failed (exit status %d)\n", guest.c_str(), run.exit_status);
        return 1;
    }
    std::printf("%-40s %6.0f M guest instructions/s\n", "end-to-end headless free run",
                static_cast<double>(run.instructions) / run.seconds / 1e6);
    std::printf("%-40s %6.1f MB\n", "peak resident memory, headless free run", run.peak_resident_mb);
    return 0;
}
