#include "cpu/x86/pc_time.h"

#include "cpu/x86/pc_interface.h"
#include "devices/guest_clock.h"
#include "devices/vga_timing.h"

PcTimeView pc_time_view()
{
    if (pc_board == nullptr)
        return {};
    const std::uint64_t tick = pc_board->clock().now();
    const std::uint64_t dot = scale_down(tick, vga_timing::DOT_HZ, PIT_HZ);
    const auto line = static_cast<std::uint32_t>(dot % vga_timing::DOTS_PER_FRAME / vga_timing::DOTS_PER_LINE);
    return {tick, scale_down(tick, 1000000, PIT_HZ), vga_frame_number(tick), line};
}
