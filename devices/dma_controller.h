// The first 8237 DMA controller of the PC (-x), channels 0-3 at ports 0x00-0x0F, with
// the page registers at 0x87, 0x83, 0x81 and 0x82 giving address bits 16-23. Devices
// pull bytes from memory through it (the Sound Blaster on channel 1); only memory to
// device transfers (mode's transfer bits 10) are made, one byte per request. Addresses
// wrap within the guest's 1 MB.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "devices/state_bytes.h"

class DmaController {
public:
    static bool is_port(std::uint16_t port);
    std::uint8_t read(std::uint16_t port);
    void write(std::uint16_t port, std::uint8_t value);

    // The channel's next byte from memory, as the device asks for it; none while the
    // channel is masked or not set to read memory. The count passing 0 is the terminal
    // count: an auto-initialising channel starts again, any other masks itself.
    std::optional<std::uint8_t> next_byte(int channel, const std::uint8_t* memory);

    bool masked(int channel) const { return channels_[channel].masked; }

    static constexpr std::size_t STATE_BYTES = 4 * 11 + 2;
    void save_state(StateWriter& w) const;
    void load_state(StateReader& r);

private:
    struct Channel {
        std::uint16_t base_address = 0, base_count = 0;
        std::uint16_t address = 0, count = 0;
        std::uint8_t page = 0;
        std::uint8_t mode = 0;
        bool masked = true;
    };

    void write_word_half(std::uint16_t& base, std::uint16_t& current, std::uint8_t value);
    std::uint8_t read_word_half(std::uint16_t value);

    std::array<Channel, 4> channels_{};
    bool high_byte_ = false;       // the byte pointer flip-flop
    std::uint8_t terminal_counts_ = 0;  // status bits 0-3, cleared when read
};
