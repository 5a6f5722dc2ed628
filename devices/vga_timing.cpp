/*
 * Turns a guest tick into a count of dots and divides that by the frame's geometry; no state is
 * kept, so each answer depends on the tick alone.
 */
#include "devices/vga_timing.h"

#include "devices/guest_clock.h"

using namespace vga_timing;

namespace {

// The dots the beam has passed since tick 0.
std::uint64_t dot_at(std::uint64_t tick) { return scale_down(tick, DOT_HZ, PIT_HZ); }

constexpr std::uint8_t DISPLAY_DISABLED = 0x01;
constexpr std::uint8_t VERTICAL_RETRACE = 0x08;

}  // namespace

std::uint8_t vga_input_status(std::uint64_t tick)
{
    const std::uint64_t in_frame = dot_at(tick) % DOTS_PER_FRAME;
    const std::uint64_t line = in_frame / DOTS_PER_LINE;
    const std::uint64_t dot = in_frame % DOTS_PER_LINE;
    std::uint8_t status = 0;
    if (line >= DISPLAY_LINES || dot >= DISPLAY_DOTS)
        status |= DISPLAY_DISABLED;
    if (line >= RETRACE_FIRST_LINE && line < RETRACE_FIRST_LINE + RETRACE_LINES)
        status |= VERTICAL_RETRACE;
    return status;
}

std::uint64_t vga_frame_number(std::uint64_t tick) { return dot_at(tick) / DOTS_PER_FRAME; }

std::uint64_t vga_retrace_start_tick(std::uint64_t frame)
{
    // The first tick whose dot count reaches the retrace's first dot.
    return scale_up(frame * DOTS_PER_FRAME + RETRACE_FIRST_LINE * DOTS_PER_LINE, PIT_HZ, DOT_HZ);
}
