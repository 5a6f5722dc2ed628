#include "app/joystick.h"

#include <cstdint>

#include "devices/key_slot.h"
#include "devices/ports.h"

namespace {

constexpr std::uint16_t GAME_PORT = 0x201;
constexpr std::uint8_t STICK_A_X = 0x01;
constexpr std::uint8_t STICK_B_X = 0x04;

// Starts the timers and counts down while the axis bit stays up. 0xFFFF at the end means
// the bit never dropped within the limit, or had dropped already at the first read.
std::uint16_t time_axis(std::uint8_t axis_bit)
{
    std::uint16_t counter = 0xFFFF;
    disable_interrupts();
    io_write_byte(GAME_PORT, 1);
    for (;;) {
        if ((io_read_byte(GAME_PORT) & axis_bit) == 0)
            break;
        --counter;
        if (counter == 0xFFFF)
            break;
    }
    enable_interrupts();
    return counter;
}

}  // namespace

int detect_joystick()
{
    if (time_axis(STICK_A_X) == 0xFFFF)
        return 0;
    return time_axis(STICK_B_X) == 0xFFFF ? 1 : 2;
}
