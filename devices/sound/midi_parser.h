// The MIDI byte stream a guest sends to the MPU-401 in UART mode, cut into whole
// messages: running status (data bytes after a channel message repeat its status),
// real-time bytes (F8h-FFh) passed on at once wherever they fall, system common
// messages, and SysEx (F0h ... F7h) passed through whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class MidiParser {
public:
    // Takes the next byte; true when it completes a message, which message() then holds
    // with its status byte first.
    bool feed(std::uint8_t byte);
    const std::vector<std::uint8_t>& message() const { return message_; }

private:
    std::uint8_t status_ = 0;    // the message being gathered; 0: none (data is dropped)
    bool running_ = false;       // status_ is a channel message's, kept for running status
    std::size_t expected_ = 0;   // data bytes the status takes
    bool in_sysex_ = false;
    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> message_;
};
