#include "devices/key_slot.h"

#include <deque>
#include <mutex>

#include "devices/keyboard_port.h"

namespace {

InterruptHandler keyboard_vector = system_keyboard_handler;
ScanCodeSink scan_code_sink = nullptr;

std::mutex queue_lock;
std::deque<std::uint8_t> pending_codes;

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

void queue_scan_code(std::uint8_t code)
{
    const std::lock_guard<std::mutex> hold(queue_lock);
    pending_codes.push_back(code);
}

void deliver_queued_scan_codes()
{
    // The lock is not held while the handler runs.
    std::uint8_t code;
    while (take_queued_scan_code(code)) {
        deliver_scan_code(code);
        if (scan_code_sink != nullptr)
            scan_code_sink(code);
    }
}

void set_scan_code_sink(ScanCodeSink sink) { scan_code_sink = sink; }

void clear_queued_scan_codes()
{
    const std::lock_guard<std::mutex> hold(queue_lock);
    pending_codes.clear();
}

bool take_queued_scan_code(std::uint8_t& code)
{
    const std::lock_guard<std::mutex> hold(queue_lock);
    if (pending_codes.empty())
        return false;
    code = pending_codes.front();
    pending_codes.pop_front();
    return true;
}
