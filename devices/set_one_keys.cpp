/*
 * Queues the scan codes of key events, holding back a release that comes in the same batch as its
 * press until begin_batch opens the next one.
 */
#include "devices/set_one_keys.h"

#include <algorithm>

#include "devices/key_slot.h"

ScanCodeBytes scan_code_bytes(SetOneKey key, KeyAction action)
{
    const auto code = static_cast<std::uint8_t>(
        action == KeyAction::release ? key.code | set_one::break_bit : key.code);
    if (key.extended)
        return {{set_one::extended_prefix, code}, 2};
    return {{code, 0}, 1};
}

void queue_key_event(SetOneKey key, KeyAction action)
{
    const ScanCodeBytes sent = scan_code_bytes(key, action);
    for (std::size_t i = 0; i < sent.count; ++i)
        queue_scan_code(sent.bytes[i]);
}

void HostKeyEvents::begin_batch()
{
    // Held releases go out before the new batch's events, so they still precede a later press of
    // the same key.
    for (const SetOneKey key : held_releases_)
        queue_key_event(key, KeyAction::release);
    held_releases_.clear();
    pressed_in_batch_.clear();
}

void HostKeyEvents::press(SetOneKey key)
{
    queue_key_event(key, KeyAction::press);
    pressed_in_batch_.push_back(key);
}

void HostKeyEvents::release(SetOneKey key)
{
    // Equality includes the extended flag, so plain 0x1D and extended 0x1D are held separately.
    if (std::find(pressed_in_batch_.begin(), pressed_in_batch_.end(), key) !=
        pressed_in_batch_.end())
        held_releases_.push_back(key);
    else
        queue_key_event(key, KeyAction::release);
}
