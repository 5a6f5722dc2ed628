#include "devices/key_slot.h"

#include <algorithm>

#include "devices/keyboard_controller.h"

namespace {

InterruptHandler keyboard_vector = system_keyboard_handler;

KeyboardController* guest_keyboard = nullptr;
std::array<bool, 128> kept_from_guest{};
void (*give_byte)(std::uint8_t) = nullptr;

// The debugger's keys stay its own; their extended namesakes (none are hotkeys) do not.
bool kept_from(SetOneKey key)
{
    return !key.extended && key.code < kept_from_guest.size() && kept_from_guest[key.code];
}

}  // namespace

std::uint8_t keyboard_data_port = 0;

InterruptHandler get_keyboard_vector() { return keyboard_vector; }

void set_keyboard_vector(InterruptHandler handler) { keyboard_vector = handler; }

// The BIOS's handler would put the key into its buffer for DOS; the console reads the
// terminal instead, so the key is dropped here.
void system_keyboard_handler() {}

// Keys reach the slot only from the main thread between two guest instructions, so there
// is nothing to hold off: these mark the sections that a real PC protects.
void disable_interrupts() {}
void enable_interrupts() {}

void deliver_scan_code(std::uint8_t code)
{
    keyboard_data_port = code;
    keyboard_vector();
}

void connect_guest_keyboard(KeyboardController* keyboard, const std::vector<std::uint8_t>& kept,
                            void (*give)(std::uint8_t))
{
    guest_keyboard = keyboard;
    give_byte = give;
    kept_from_guest.fill(false);
    for (const std::uint8_t code : kept)
        if (code < kept_from_guest.size())
            kept_from_guest[code] = true;
}

void deliver_key_event(SetOneKey key, KeyAction action)
{
    const ScanCodeBytes sent = scan_code_bytes(key, action);
    for (std::size_t i = 0; i < sent.count; ++i)
        deliver_scan_code(sent.bytes[i]);
    if (guest_keyboard == nullptr || kept_from(key))
        return;
    for (std::size_t i = 0; i < sent.count; ++i) {
        if (give_byte != nullptr)
            give_byte(sent.bytes[i]);
        else
            guest_keyboard->feed(sent.bytes[i]);
    }
}

void HostKeyEvents::begin_batch()
{
    for (const SetOneKey key : held_releases_)
        deliver_key_event(key, KeyAction::release);
    held_releases_.clear();
    pressed_in_batch_.clear();
}

void HostKeyEvents::press(SetOneKey key)
{
    deliver_key_event(key, KeyAction::press);
    pressed_in_batch_.push_back(key);
}

void HostKeyEvents::release(SetOneKey key)
{
    if (std::ranges::find(pressed_in_batch_, key) != pressed_in_batch_.end())
        held_releases_.push_back(key);
    else
        deliver_key_event(key, KeyAction::release);
}
