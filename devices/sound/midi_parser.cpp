/*
 * Assembles a MIDI byte stream into whole messages, one byte per feed call; a true result means
 * message_ holds a finished one, which a later message overwrites.
 */
#include "devices/sound/midi_parser.h"

namespace {

constexpr std::size_t LONGEST_SYSEX = 65536;  // longer ones are cut: a guest's runaway stream

std::size_t data_bytes(std::uint8_t status)
{
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    switch (status) {
    case 0xF1: case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

}  // namespace

bool MidiParser::feed(std::uint8_t byte)
{
    // Real-time bytes may arrive inside another message, so they leave data_ and status_
    // untouched.
    if (byte >= 0xF8) {
        message_.assign(1, byte);
        return true;
    }
    if (byte == 0xF0) {
        in_sysex_ = true;
        running_ = false;
        status_ = 0;
        data_.assign(1, byte);
        return false;
    }
    if (in_sysex_) {
        if (byte < 0x80) {
            // Bytes past the limit are dropped, but the closing F7 still completes the message.
            if (data_.size() < LONGEST_SYSEX)
                data_.push_back(byte);
            return false;
        }
        in_sysex_ = false;
        if (byte == 0xF7) {
            data_.push_back(byte);
            message_ = data_;
            return true;
        }
        // Any other status ends the SysEx unfinished: it is dropped.
    }
    if (byte >= 0x80) {
        status_ = byte;
        // Channel statuses stay in force: after 90 3C 40, the bytes 3C 00 alone give 90 3C 00.
        running_ = byte < 0xF0;
        expected_ = data_bytes(byte);
        data_.clear();
        if (expected_ == 0 && byte != 0xF7) {
            message_.assign(1, byte);
            status_ = 0;
            return true;
        }
        return false;
    }
    // Data bytes with no status in force are ignored.
    if (status_ == 0)
        return false;
    data_.push_back(byte);
    if (data_.size() < expected_)
        return false;
    message_.assign(1, status_);
    message_.insert(message_.end(), data_.begin(), data_.end());
    data_.clear();
    if (!running_)
        status_ = 0;
    return true;
}
