/*
 * Models the DMA registers a guest programs through ports, and feeds a device from guest memory
 * according to them. write sets up a channel's address, count, page, mode and mask; next_byte then
 * uses these for each byte pulled, moving the address and count on until the terminal count. The
 * 16-bit registers pass through 8-bit ports in two halves, picked by one flip-flop shared by all
 * channels and by reads and writes, so a guest resets it before starting a pair.
 */
#include "devices/dma_controller.h"

namespace {

// Indexed by channel: port 0x83 holds the page of channel 1.
constexpr std::array<std::uint16_t, 4> PAGE_PORTS = {0x87, 0x83, 0x81, 0x82};
constexpr std::uint8_t AUTO_INIT = 0x10;
constexpr std::uint8_t DECREMENT = 0x20;
constexpr std::uint8_t TRANSFER_BITS = 0x0C;
constexpr std::uint8_t READ_MEMORY = 0x08;

int page_channel(std::uint16_t port)
{
    for (int n = 0; n < 4; ++n)
        if (PAGE_PORTS[static_cast<std::size_t>(n)] == port)
            return n;
    return -1;
}

}  // namespace

bool DmaController::is_port(std::uint16_t port) { return port <= 0x0F || page_channel(port) >= 0; }

// Low half first: after a flip-flop reset, writing 34 then 12 gives 1234. Each half also reloads
// the current register from the base.
void DmaController::write_word_half(std::uint16_t& base, std::uint16_t& current, std::uint8_t value)
{
    base = high_byte_ ? static_cast<std::uint16_t>((base & 0x00FF) | value << 8)
                      : static_cast<std::uint16_t>((base & 0xFF00) | value);
    current = base;
    high_byte_ = !high_byte_;
}

std::uint8_t DmaController::read_word_half(std::uint16_t value)
{
    const auto half = static_cast<std::uint8_t>(high_byte_ ? value >> 8 : value);
    high_byte_ = !high_byte_;
    return half;
}

void DmaController::write(std::uint16_t port, std::uint8_t value)
{
    if (const int n = page_channel(port); n >= 0) {
        channels_[static_cast<std::size_t>(n)].page = value;
        return;
    }
    if (port < 8) {
        // Two ports per channel, address then count: port 3 is the count of channel 1.
        Channel& c = channels_[port >> 1];
        if (port & 1)
            write_word_half(c.base_count, c.count, value);
        else
            write_word_half(c.base_address, c.address, value);
        return;
    }
    switch (port) {
    case 0x0A:  // single mask bit
        // Bits 0-1 pick the channel and bit 2 is its new mask: 05 masks channel 1, 01 opens it.
        channels_[value & 3].masked = value & 4;
        break;
    case 0x0B:
        channels_[value & 3].mode = value;
        break;
    case 0x0C:
        high_byte_ = false;
        break;
    case 0x0D:  // master clear
        for (Channel& c : channels_)
            c.masked = true;
        high_byte_ = false;
        terminal_counts_ = 0;
        break;
    case 0x0E:
        for (Channel& c : channels_)
            c.masked = false;
        break;
    case 0x0F:
        // One bit per channel, all replaced together: 0D leaves channel 1 open and masks the
        // others.
        for (int n = 0; n < 4; ++n)
            channels_[static_cast<std::size_t>(n)].masked = value & (1 << n);
        break;
    default:  // 0x08 command, 0x09 request: nothing to do
        break;
    }
}

std::uint8_t DmaController::read(std::uint16_t port)
{
    if (const int n = page_channel(port); n >= 0)
        return channels_[static_cast<std::size_t>(n)].page;
    if (port < 8) {
        const Channel& c = channels_[port >> 1];
        return read_word_half((port & 1) ? c.count : c.address);
    }
    if (port == 0x08) {
        // Reading the status clears it, so a terminal count is reported once.
        const std::uint8_t status = terminal_counts_;
        terminal_counts_ = 0;
        return status;
    }
    return 0xFF;
}

std::optional<std::uint8_t> DmaController::next_byte(int channel, const std::uint8_t* memory)
{
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    if (c.masked || (c.mode & TRANSFER_BITS) != READ_MEMORY || memory == nullptr)
        return std::nullopt;
    // The mask wraps at 1 MB: page 12 with address 3456 reads 23456.
    const std::uint32_t linear = (std::uint32_t{c.page} << 16 | c.address) & 0xFFFFF;
    const std::uint8_t byte = memory[linear];
    // The address wraps within 16 bits and never carries into the page: after FFFF comes 0000 of
    // the same 64 KB.
    c.address = static_cast<std::uint16_t>(c.mode & DECREMENT ? c.address - 1 : c.address + 1);
    // The test sees the count before it is decremented, so a count of N moves N + 1 bytes: 3 gives
    // four, 0 gives one.
    if (c.count-- == 0) {
        terminal_counts_ |= static_cast<std::uint8_t>(1 << channel);
        if (c.mode & AUTO_INIT) {
            c.address = c.base_address;
            c.count = c.base_count;
        } else {
            c.masked = true;
        }
    }
    return byte;
}

// Eleven bytes a channel and two shared ones make 46, which STATE_BYTES must match.
void DmaController::save_state(StateWriter& w) const
{
    for (const Channel& c : channels_) {
        w.put(c.base_address, 2);
        w.put(c.base_count, 2);
        w.put(c.address, 2);
        w.put(c.count, 2);
        w.put(c.page, 1);
        w.put(c.mode, 1);
        w.put(c.masked ? 1 : 0, 1);
    }
    w.put(high_byte_ ? 1 : 0, 1);
    w.put(terminal_counts_, 1);
}

void DmaController::load_state(StateReader& r)
{
    for (Channel& c : channels_) {
        c.base_address = static_cast<std::uint16_t>(r.get(2));
        c.base_count = static_cast<std::uint16_t>(r.get(2));
        c.address = static_cast<std::uint16_t>(r.get(2));
        c.count = static_cast<std::uint16_t>(r.get(2));
        c.page = static_cast<std::uint8_t>(r.get(1));
        c.mode = static_cast<std::uint8_t>(r.get(1));
        c.masked = r.get(1) != 0;
    }
    high_byte_ = r.get(1) != 0;
    // Only the four channel bits are kept.
    terminal_counts_ = static_cast<std::uint8_t>(r.get(1) & 0x0F);
}
