/*
 * The one-byte buffer decouples the host's queued keys from the guest: service() fills it, a data
 * read frees it, and output_full_ is the handshake between them.
 */
#include "devices/keyboard_controller.h"

namespace {

constexpr std::uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr std::uint16_t KEYBOARD_STATUS_PORT = 0x64;
constexpr std::uint8_t STATUS_OUTPUT_FULL = 0x01;
constexpr std::uint8_t STATUS_ALWAYS = 0x14;  // system flag, keyboard not inhibited

}  // namespace

bool KeyboardController::service()
{
    if (output_full_ || waiting_.empty())
        return false;
    data_ = waiting_.front();
    waiting_.pop_front();
    output_full_ = true;
    return true;
}

std::uint8_t KeyboardController::read(std::uint16_t port)
{
    if (port == KEYBOARD_DATA_PORT) {
        output_full_ = false;
        return data_;
    }
    // A status read leaves the buffer alone, so a guest can poll: 0x15 with a byte ready, 0x14
    // without.
    if (port == KEYBOARD_STATUS_PORT)
        return static_cast<std::uint8_t>(STATUS_ALWAYS | (output_full_ ? STATUS_OUTPUT_FULL : 0));
    return 0xFF;
}

void KeyboardController::write(std::uint16_t /*port*/, std::uint8_t /*value*/) {}
