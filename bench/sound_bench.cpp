// The cost of sound: build/zembo run headless with -x (guest time is the host's, the
// music plays as it would be heard) on the long intro with AdLib music and on the same
// intro whose interrupts write nothing. Prints both guest instruction rates and their
// ratio, from runs made in turn (the best of five each: the machine's load varies), and the music run's peak
// resident memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/zembo_process.h"

namespace {

struct Figures {
    double rate = 0;  // guest instructions a second
    double peak_mb = 0;
};

Figures run(const std::string& guest)
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ScratchFolder folder;
    copy_guest(folder, guest);
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun session = run_zembo(folder, {guest, "-x"}, "\ng\n");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (session.exit_status != 0) {
        std::fprintf(stderr, "the headless run of %s failed (exit status %d)\n", guest.c_str(), session.exit_status);
        std::exit(1);
    }
    return {static_cast<double>(counted_instructions(folder.path / "debug.txt")) / elapsed.count(),
            static_cast<double>(session.peak_resident_kb) / 1024.0};
}

}  // namespace

int main()
{
    setenv("ZEMBO_BINARY", ZEMBO_BINARY_PATH, 0);
    setenv("ZEMBO_GUESTS", ZEMBO_GUESTS, 0);
    Figures silent, music;
    for (int i = 0; i < 5; ++i) {
        const Figures s = run("bench_intro_ticks");
        const Figures m = run("bench_intro_music");
        silent.rate = std::max(silent.rate, s.rate);
        music.rate = std::max(music.rate, m.rate);
        music.peak_mb = std::max(music.peak_mb, m.peak_mb);
    }
    std::printf("%-40s %6.0f M guest instructions/s\n", "busy intro, -x, without its music", silent.rate / 1e6);
    std::printf("%-40s %6.0f M guest instructions/s (%.0f %%)\n", "busy intro, -x, with its AdLib music",
                music.rate / 1e6, 100.0 * music.rate / silent.rate);
    std::printf("%-40s %6.1f MB\n", "peak resident memory, with its music", music.peak_mb);
    return 0;
}
