// The whole program run headless on a guest, driven by "\ng\n" like the end-to-end
// tests: the benchmark's end-to-end figures, and the bound a test puts on its memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/zembo_process.h"

struct FreeRunFigures {
    int exit_status;
    std::uint64_t instructions;  // counted in "debug.txt"
    double seconds;              // wall time from the start of the program to its end
    double peak_resident_mb;
};

inline FreeRunFigures headless_free_run(const std::string& guest)
{
    // Without a display and with piped standard streams the program chooses no backend.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ScratchFolder folder;
    copy_guest(folder, guest);
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun session = run_zembo(folder, {guest}, "\ng\n");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {session.exit_status, counted_instructions(folder.path / "debug.txt"), elapsed.count(),
            static_cast<double>(session.peak_resident_kb) / 1024.0};
}
