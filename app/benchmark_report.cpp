/*
 * Turns a run's totals into per-second rates, rounded down, and formats them as text.
 */
#include "app/benchmark_report.h"

#include <cinttypes>
#include <cstdio>

std::string benchmark_report(std::uint64_t instructions, std::uint32_t frames,
                             std::uint8_t frame_skip, std::int32_t elapsed_ms)
{
    const std::int32_t seconds = elapsed_ms / 1000;
    // This also keeps the divisions below from dividing by zero.
    if (seconds == 0)
        return {};
    const auto divisor = static_cast<std::uint32_t>(seconds);
    const std::uint64_t instructions_per_second = instructions / divisor;
    // Skipped frames count as shown: 350 frames at a frame_skip of 1 over 5 s give 700 / 5 = 140
    // per second.
    const std::uint32_t shown_frames = (static_cast<std::uint32_t>(frame_skip) + 1u) * frames;
    const std::uint32_t frames_per_second = shown_frames / divisor;

    char text[512];
    std::snprintf(text, sizeof text,
                  "Zembo Benchmark\n"
                  "-----------------\n"
                  "- i8086 core \n"
                  "      Instructions/s IPS = %" PRIu64 "\n"
                  "- GFX core \n"
                  "      Frames/s FPS = %" PRIu32 "\n",
                  instructions_per_second, frames_per_second);
    return text;
}
