/*
 * Reads the guest clock once and derives the microseconds and the beam's place from that one tick,
 * so they agree.
 */
#include "cpu/x86/pc_time.h"

#include "cpu/x86/pc_interface.h"
#include "devices/guest_clock.h"

PcTimeView pc_time_view()
{
    if (pc_board == nullptr)
        return {};
    const std::uint64_t tick = pc_board->clock().now();
    const Vga::BeamPlace beam = pc_board->vga().beam_at(tick);
    return {tick, scale_down(tick, 1000000, PIT_HZ), beam.frame, beam.line};
}
