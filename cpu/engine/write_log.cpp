#include "cpu/engine/write_log.h"

#include <map>

#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/x86/interrupts.h"
#include "devices/guest_clock.h"
#include "devices/vga/vga.h"

namespace {

struct FollowedByte {
    std::uint8_t value;  // as the last store (or the last run's start) left it
    std::vector<LoggedWrite> writes;
};
std::map<std::uint32_t, FollowedByte> followed;

struct WaitingWrite {
    std::uint32_t linear;
    std::uint8_t old_value, new_value;
};
std::vector<WaitingWrite> waiting;

}  // namespace

bool follow_byte(std::uint32_t linear)
{
    const bool added = followed.try_emplace(linear, FollowedByte{guest_memory[linear], {}}).second;
    memory_attributes[linear] |= attribute::FOLLOW;
    return added;
}

bool is_followed(std::uint32_t linear) { return followed.contains(linear); }

const std::vector<LoggedWrite>& writes_of(std::uint32_t linear)
{
    static const std::vector<LoggedWrite> none;
    const auto found = followed.find(linear);
    return found != followed.end() ? found->second.writes : none;
}

void forget_followed_bytes()
{
    for (const auto& [linear, byte] : followed)
        memory_attributes[linear] &= static_cast<std::uint8_t>(~attribute::FOLLOW);
    followed.clear();
    waiting.clear();
    writes_waiting = false;
}

void take_followed_values()
{
    for (auto& [linear, byte] : followed)
        byte.value = guest_memory[linear];
}

void followed_byte_stored(std::uint32_t linear, std::uint8_t value)
{
    FollowedByte& byte = followed.at(linear);
    if (write_log_paused) {
        byte.value = value;
        return;
    }
    waiting.push_back({linear, byte.value, value});
    writes_waiting = true;
    byte.value = value;
    leave_after_this_instruction();
}

void drop_writes_after(std::uint64_t last)
{
    for (auto& [linear, byte] : followed)
        std::erase_if(byte.writes, [&](const LoggedWrite& w) { return w.instruction > last; });
}

void name_waiting_writes(GuestIp by, std::uint64_t instruction, std::uint64_t frame)
{
    for (const WaitingWrite& w : waiting) {
        std::vector<LoggedWrite>& writes = followed.at(w.linear).writes;
        if (writes.size() == LOGGED_WRITES_PER_BYTE)
            writes.erase(writes.begin());
        writes.push_back({instruction, frame, by, w.old_value, w.new_value});
    }
    waiting.clear();
    writes_waiting = false;
}

std::uint64_t writer_frame(const Op& op)
{
    if (machine_kind != MachineKind::pc)
        return 0;
    clock_to_instruction(op);
    return pc_vga != nullptr ? pc_vga->beam_at(guest_clock().now()).frame : 0;
}
