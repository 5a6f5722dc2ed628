/*
 * Works out port 0x61's value from guest time at each read, so reading changes no state.
 */
#include "devices/system_control_port.h"

namespace {

constexpr std::uint64_t REFRESH_TICKS = 18;  // the BIOS's count for PIT channel 1
constexpr std::uint8_t REFRESH_TOGGLE = 0x10;
constexpr std::uint8_t CHANNEL2_OUTPUT = 0x20;

}  // namespace

std::uint8_t SystemControlPort::read(const Pit& pit, std::uint64_t now) const
{
    std::uint8_t value = speaker_bits_;
    // Ticks 0-17 give 0, 18-35 give 1, and 36 gives 0 again.
    if ((now / REFRESH_TICKS) & 1)
        value |= REFRESH_TOGGLE;
    if (pit.output(2, now))
        value |= CHANNEL2_OUTPUT;
    return value;
}
