/*
 * Tells whether an address lies outside the guest's bytes, the first two bytes of its PSP and the
 * ROM, once watch_for_runaway has given the ranges and switched the detector on.
 */
#include "cpu/engine/runaway.h"

#include "cpu/engine/memory.h"
#include "cpu/x86/pc_interface.h"
#include "devices/pc_board.h"

namespace {

std::uint32_t guest_first = 0, guest_size = 0, psp = 0;

// INT 20h, two bytes.
constexpr std::uint32_t PSP_END_CALL = 2;
constexpr std::uint32_t ROM_BASE = 0xF0000;

}  // namespace

void watch_for_runaway(std::uint32_t first, std::uint32_t size, std::uint32_t psp_linear)
{
    guest_first = first;
    guest_size = size;
    psp = psp_linear;
    runaway_detector_on = true;
}

bool outside_guest_code(std::uint32_t linear)
{
    const std::uint32_t a = wrap_address(linear);
    // The unsigned difference tests both ends at once: with guest_first 0x10100, address 0x100FF
    // wraps to 0xFFFFF.
    return wrap_address(a - guest_first) >= guest_size && wrap_address(a - psp) >= PSP_END_CALL && a < ROM_BASE;
}

bool runaway_at(std::uint32_t linear)
{
    return runaway_detector_on && outside_guest_code(linear) &&
           (pc_board == nullptr || pc_board->pic().isr() == 0);
}
