#include "machine/engine_stops.h"

#include <algorithm>

#include "machine/debug_points.h"
#include "machine/memory.h"
#include "machine/op_handlers.h"
#include "machine/operands.h"

namespace {

std::vector<WatchHit> hits;
// The watched bytes' values as the last run or trace found them, or as the guest left
// them since: the fast store path writes memory first, so the old value is kept here.
std::uint8_t watched_values[GUEST_MEMORY_SIZE];

// The block that was running when a watched byte changed: its operations leave before
// the next instruction until the engine has left, then they get their handlers back.
Block* cut_block = nullptr;
std::vector<Handler> cut_handlers;

GuestIp executed[LAST_EXECUTED_LENGTH];
std::uint64_t executed_total = 0;
std::uint32_t trail_entries_at_entry = 0;

void note_executed(GuestIp at) { executed[executed_total++ % LAST_EXECUTED_LENGTH] = at; }

// Like a store into code, but the block stays decoded.
void cut_running_block()
{
    if (cut_block != nullptr || block_trail_entries == 0)
        return;
    cut_block = block_trail[(block_trail_entries - 1) % BLOCK_TRAIL_LENGTH]->block;
    cut_handlers.clear();
    for (Op& op : cut_block->ops) {
        cut_handlers.push_back(op.fn);
        op.fn = leave_before;
    }
    // A jump that stored follows its link; a spent budget makes that leave too.
    engine_budget = 0;
}

void mend_cut_block()
{
    if (cut_block == nullptr)
        return;
    if (!cut_block->retired)
        for (std::size_t k = 0; k < cut_handlers.size(); ++k)
            cut_block->ops[k].fn = cut_handlers[k];
    cut_block = nullptr;
}

}  // namespace

const std::vector<WatchHit>& watch_hits() { return hits; }

void clear_engine_stop()
{
    engine_stop = EngineStop::none;
    hits.clear();
}

void mark_watched_bytes()
{
    for (std::uint32_t a = 0; a < GUEST_MEMORY_SIZE; ++a)
        memory_attributes[a] &= static_cast<std::uint8_t>(~attribute::WATCH);
    for (const WriteWatch& watch : watches())
        for (std::uint32_t k = 0; k < watch.length; ++k) {
            const std::uint32_t a = wrap_address(watch.linear + k);
            memory_attributes[a] |= attribute::WATCH;
            watched_values[a] = guest_memory[a];
        }
}

void watched_byte_stored(std::uint32_t linear, std::uint8_t value)
{
    const std::uint8_t old_value = watched_values[linear];
    if (old_value == value)
        return;
    watched_values[linear] = value;
    // A second store to the byte in the same instruction keeps the first old value.
    const auto same = std::find_if(hits.begin(), hits.end(), [&](const WatchHit& h) { return h.linear == linear; });
    if (same != hits.end())
        same->new_value = value;
    else
        hits.push_back({linear, old_value, value, {}});
    engine_stop = EngineStop::watch;
    cut_running_block();
}

void engine_entered() { trail_entries_at_entry = block_trail_entries; }

void engine_left(const Block& left, std::uint32_t ran)
{
    // Every block entered before the last ran to its end; the last one ran `ran`.
    const std::uint32_t fresh =
        std::min(block_trail_entries - trail_entries_at_entry, std::uint32_t{BLOCK_TRAIL_LENGTH});
    for (std::uint32_t k = fresh; k-- > 1;) {
        const Block& b = *block_trail[(block_trail_entries - 1 - k) % BLOCK_TRAIL_LENGTH]->block;
        for (std::uint32_t i = 0; i < b.instruction_count; ++i)
            note_executed({b.cs, b.ops[i].ip});
    }
    for (std::uint32_t i = 0; i < std::min(ran, left.instruction_count); ++i)
        note_executed({left.cs, left.ops[i].ip});
    trail_entries_at_entry = block_trail_entries;
    if (engine_stop == EngineStop::watch && executed_total != 0) {
        const GuestIp by = executed[(executed_total - 1) % LAST_EXECUTED_LENGTH];
        for (WatchHit& hit : hits)
            hit.by = by;
    }
    mend_cut_block();
}

std::vector<GuestIp> last_executed()
{
    const std::uint64_t n = std::min<std::uint64_t>(executed_total, LAST_EXECUTED_LENGTH);
    std::vector<GuestIp> list;
    for (std::uint64_t k = executed_total - n; k < executed_total; ++k)
        list.push_back(executed[k % LAST_EXECUTED_LENGTH]);
    return list;
}

void forget_last_executed() { executed_total = 0; }
