/*
 * Keeps a log of the latest changes to followed guest bytes and DAC entries, with the instruction
 * behind each. A store, a DAC write or a service's effect is first queued with its old and new
 * values; name_waiting_writes then adds the instruction, its address and the frame, and moves the
 * queue into the logs. Around a service, note_followed_before_service must come first, as
 * followed_bytes_changed_by_service compares with what it noted. While write_log_paused is set,
 * nothing new is queued.
 */
#include "cpu/engine/write_log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <optional>
#include <utility>

#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/x86/interrupts.h"
#include "devices/guest_clock.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"

namespace {

struct FollowedByte {
    std::uint8_t value;  // as the last store (or the last run's start) left it
    std::vector<LoggedWrite> writes;
};
std::map<std::uint32_t, FollowedByte> followed;
std::map<std::uint8_t, std::vector<LoggedWrite>> followed_entries;

// A byte's linear address, or a DAC entry's number after DAC_PLACE.
constexpr std::uint32_t DAC_PLACE = GUEST_MEMORY_SIZE;

// A change whose instruction and frame are still to be filled in. component has a meaning for DAC
// entries only; memory bytes pass 0.
struct WaitingWrite {
    std::uint32_t place;
    std::uint8_t old_value, new_value, planes, component;
};
std::vector<WaitingWrite> waiting;

std::vector<LoggedWrite>& log_of(std::uint32_t place)
{
    // Place 0x100005 is DAC entry 5. at() throws for a place that is not followed, which is why
    // forget_followed_bytes empties the queue along with the maps.
    return place >= DAC_PLACE ? followed_entries.at(static_cast<std::uint8_t>(place - DAC_PLACE))
                              : followed.at(place).writes;
}

void wait_for_writer(const WaitingWrite& write)
{
    waiting.push_back(write);
    writes_waiting = true;
    leave_after_this_instruction();
}

void dac_entry_written(std::uint8_t entry, std::uint8_t component, std::uint8_t old_value, std::uint8_t new_value)
{
    if (!write_log_paused && followed_entries.contains(entry))
        wait_for_writer({DAC_PLACE + entry, old_value, new_value, 0x0F, component});
}

// Where a store at linear lands on the PC's VGA, from its registers as they stand; none
// outside its window.
std::optional<VgaWritePlace> vga_place_of(std::uint32_t linear)
{
    if (pc_vga == nullptr || (memory_attributes[linear] & (attribute::VGA | attribute::PLANAR)) == 0)
        return std::nullopt;
    return pc_vga->write_place_at(linear);
}

std::uint8_t planes_of_store(std::uint32_t linear)
{
    const std::optional<VgaWritePlace> place = vga_place_of(linear);
    return place ? place->planes : 0x0F;
}

// What a service may change behind a followed byte: the byte, or in the VGA's window the
// four plane bytes behind it (the BIOS draws into the planes).
struct BytesBehind {
    std::array<std::uint8_t, 4> bytes;
    bool planes;
};

BytesBehind bytes_behind(std::uint32_t linear)
{
    if (const std::optional<VgaWritePlace> place = vga_place_of(linear)) {
        BytesBehind behind{{}, true};
        // The four planes' bytes lie side by side: offset 0x10 starts at byte 0x40 of the VGA's
        // memory.
        std::copy_n(pc_vga->memory().begin() + place->offset * 4, 4, behind.bytes.begin());
        return behind;
    }
    return {{guest_memory[linear], 0, 0, 0}, false};
}

std::vector<std::pair<std::uint32_t, BytesBehind>> before_service;

}  // namespace

bool follow_dac_entry(std::uint8_t entry)
{
    dac_write_listener = dac_entry_written;
    // An entry already followed keeps its log, and the result is then false.
    return followed_entries.try_emplace(entry).second;
}

bool is_dac_entry_followed(std::uint8_t entry) { return followed_entries.contains(entry); }

const std::vector<LoggedWrite>& dac_writes_of(std::uint8_t entry)
{
    // Static, so that the reference returned for an entry nobody follows stays valid.
    static const std::vector<LoggedWrite> none;
    const auto found = followed_entries.find(entry);
    return found != followed_entries.end() ? found->second : none;
}

bool follow_byte(std::uint32_t linear)
{
    // Following a byte again keeps its value and log. linear indexes guest memory unwrapped, so it
    // must already be below 1 MB.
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
    followed_entries.clear();
    dac_write_listener = nullptr;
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
    // The value is tracked during a pause too, or the first write logged afterwards would show a
    // stale old value.
    if (write_log_paused) {
        byte.value = value;
        return;
    }
    // Queued before byte.value changes, since that is still the old value. Two stores by one
    // instruction, 5 to 7 to 9, thus give two entries, 5 to 7 and 7 to 9.
    wait_for_writer({linear, byte.value, value, planes_of_store(linear), 0});
    byte.value = value;
}

void drop_writes_after(std::uint64_t last)
{
    // The write made by instruction last itself stays; only later ones go.
    for (auto& [linear, byte] : followed)
        std::erase_if(byte.writes, [&](const LoggedWrite& w) { return w.instruction > last; });
    for (auto& [entry, writes] : followed_entries)
        std::erase_if(writes, [&](const LoggedWrite& w) { return w.instruction > last; });
}

void name_waiting_writes(GuestIp by, std::uint64_t instruction, std::uint64_t frame)
{
    for (const WaitingWrite& w : waiting) {
        std::vector<LoggedWrite>& writes = log_of(w.place);
        // A full log loses its oldest write, which is at the front because writes are appended in
        // the order they were queued.
        if (writes.size() == LOGGED_WRITES_PER_BYTE)
            writes.erase(writes.begin());
        writes.push_back({instruction, frame, by, w.old_value, w.new_value, w.planes, w.component});
    }
    waiting.clear();
    writes_waiting = false;
}

std::uint64_t writer_frame(const Op& op)
{
    if (machine_kind != MachineKind::pc)
        return 0;
    // The clock is brought to this instruction before now() is read, so that the beam's frame is
    // the one at the write.
    clock_to_instruction(op);
    return pc_vga != nullptr ? pc_vga->beam_at(guest_clock().now()).frame : 0;
}

void note_followed_before_service()
{
    before_service.clear();
    for (const auto& [linear, byte] : followed)
        before_service.emplace_back(linear, bytes_behind(linear));
}

void followed_bytes_changed_by_service()
{
    if (write_log_paused)
        return;
    for (const auto& [linear, before] : before_service) {
        const BytesBehind after = bytes_behind(linear);
        // If the byte went into or out of the VGA's window meanwhile, the two arrays hold
        // different things and cannot be compared.
        if (after.planes != before.planes || after.bytes == before.bytes)
            continue;
        // The CPU's view of the byte, which its next store's old value is (in mode 13h's
        // window the BIOS keeps it too).
        followed.at(linear).value = guest_memory[linear];
        if (!before.planes) {
            wait_for_writer({linear, before.bytes[0], after.bytes[0], 0x0F, 0});
            continue;
        }
        // The planes changed, the first of them giving the values.
        std::uint8_t changed = 0;
        for (unsigned p = 0; p < 4; ++p)
            if (before.bytes[p] != after.bytes[p])
                changed = static_cast<std::uint8_t>(changed | 1u << p);
        // At least one bit is set here, as equal bytes were skipped above. If planes 1 and 3
        // changed, changed is 0x0A and first is 1, so plane 1 gives the old and new values.
        const auto first = static_cast<unsigned>(std::countr_zero(changed));
        wait_for_writer({linear, before.bytes[first], after.bytes[first], changed, 0});
    }
    before_service.clear();
}
