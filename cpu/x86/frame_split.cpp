#include "cpu/x86/frame_split.h"

#include <algorithm>
#include <map>
#include <optional>

#include "cpu/x86/interrupts.h"
#include "cpu/x86/stack.h"

namespace {

FrameSplit split;
std::uint64_t frame_start = 0;
std::optional<std::uint64_t> last_read;

// The outermost handler under way: where the FLAGS, CS and IP its entry pushed lie, and
// where its instructions began (moved on by a halted CPU's sleep).
bool in_handler = false;
std::uint32_t handler_frame = 0;
std::uint64_t handler_start = 0;

// What the runs knew of the code under way where they ended, by position: a frame begun
// there again (the machine gone back in time to it) goes on from it as the first did.
struct Under {
    std::optional<std::uint64_t> last_read;
    bool in_handler;
    std::uint32_t handler_frame;
    std::uint64_t handler_start;
};
std::map<std::uint64_t, Under> ends;
constexpr std::size_t ENDS_KEPT = 4096;

void entered(const Live& s, std::uint64_t first)
{
    last_read.reset();
    if (in_handler)
        return;
    in_handler = true;
    handler_frame = pc_stack_top(s);
    handler_start = first;
}

}  // namespace

void begin_frame_split(std::uint64_t at)
{
    if (const auto end = ends.find(at); end != ends.end()) {
        last_read = end->second.last_read;
        in_handler = end->second.in_handler;
        handler_frame = end->second.handler_frame;
        handler_start = end->second.handler_start;
    } else {
        in_handler = false;
        last_read.reset();
    }
    handler_start = std::max(handler_start, at);
    frame_start = at;
    split = {};
}

FrameSplit end_frame_split(std::uint64_t at)
{
    if (in_handler)
        split.interrupts += at - std::max(handler_start, frame_start);
    // A turn under way: the read before saw no retrace, so a loop waiting for one goes on.
    else if (last_read && at - *last_read <= POLL_TURN)
        split.waiting += at - std::max(*last_read, frame_start);
    if (ends.size() >= ENDS_KEPT)
        ends.erase(ends.begin());
    ends[at] = {last_read, in_handler, handler_frame, handler_start};
    return split;
}

void note_port_read(const Op& op, std::uint16_t port)
{
    if ((port != 0x3DA && port != 0x3BA) || in_handler)
        return;
    const std::uint64_t at = guest_instruction_at(op);
    if (last_read && at - *last_read <= POLL_TURN)
        split.waiting += at - std::max(*last_read, frame_start);
    last_read = at;
}

void note_interrupt_entry(const Live& s, const Op& op) { entered(s, guest_instruction_at(op) + 1); }

void note_interrupt_entry_between(const Live& s, std::uint64_t between) { entered(s, between); }

void note_interrupt_return(const Live& s, const Op& op)
{
    last_read.reset();
    if (!in_handler || pc_stack_top(s) != handler_frame)
        return;
    in_handler = false;
    split.interrupts += guest_instruction_at(op) + 1 - std::max(handler_start, frame_start);
}

void note_halted_sleep(std::uint64_t instructions)
{
    last_read.reset();
    if (in_handler)
        handler_start += instructions;
}
