#include "devices/game_port.h"

namespace {

// Reads for which a present stick's axis bits stay up after a write; a real stick's
// one-shot takes some hundred microseconds, which the probe loop sees as a few reads.
constexpr int AXIS_READS = 64;

// Stick A: bits 0 (X) and 1 (Y); stick B: bits 2 and 3. Bits 4-7 are the buttons,
// 1 while not pressed. An absent stick's axes never time out, so its bits stay 1.
constexpr std::uint8_t STICK_AXIS_BITS[2] = {0x03, 0x0C};

int host_sticks = 0;
int reads_left = 0;

}  // namespace

void set_host_joysticks(int count) { host_sticks = count < 0 ? 0 : count > 2 ? 2 : count; }

void game_port_write() { reads_left = AXIS_READS; }

std::uint8_t game_port_read()
{
    if (host_sticks == 0)
        return 0xFF;  // no game port at all
    if (reads_left > 0) {
        --reads_left;
        return 0xFF;
    }
    std::uint8_t value = 0xFF;
    for (int stick = 0; stick < host_sticks; ++stick)
        value &= static_cast<std::uint8_t>(~STICK_AXIS_BITS[stick]);
    return value;
}
