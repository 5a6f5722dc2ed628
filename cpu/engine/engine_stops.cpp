#include "cpu/engine/engine_stops.h"

#include <algorithm>

#include "cpu/engine/debug_points.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/op_handlers.h"
#include "cpu/engine/operands.h"

namespace {

std::vector<WatchHit> hits;
// The watched bytes' values as the last run or trace found them, or as the guest left
// them since: the fast store path writes memory first, so the old value is kept here.
std::uint8_t watched_values[GUEST_MEMORY_SIZE];

// The block that was running when a watched byte changed: its operations leave before
// the next instruction until the engine has left, then they get their handlers back.
// Which block runs is not kept; it is the first of this entry into the engine, or one
// that the last block to complete links to: each of those is cut.
struct CutBlock {
    Block* block;
    std::vector<Handler> handlers;
};
std::vector<CutBlock> cut_blocks;
Block* first_block = nullptr;

GuestIp executed[LAST_EXECUTED_LENGTH];
std::uint64_t executed_total = 0;

void note_executed(GuestIp at) { executed[executed_total++ % LAST_EXECUTED_LENGTH] = at; }

void cut(Block* b)
{
    if (b == nullptr)
        return;
    for (const CutBlock& c : cut_blocks)
        if (c.block == b)
            return;
    CutBlock c{b, {}};
    for (Op& op : b->ops) {
        c.handlers.push_back(op.fn);
        op.fn = leave_before;
    }
    cut_blocks.push_back(std::move(c));
}

// The trail's entry k places before the cursor (k from 1), null when fewer blocks have
// completed since the engine was entered.
const Block* completed_before(std::uint32_t k)
{
    const std::size_t cursor = block_trail_cursor / sizeof(const Op*);
    const Op* end = block_trail.ends[(cursor + BLOCK_TRAIL_LENGTH - k) % BLOCK_TRAIL_LENGTH];
    return end != nullptr ? end->block : nullptr;
}

// Like a store into code, but the blocks stay decoded.
void cut_running_block()
{
    const Block* done = completed_before(1);
    if (done == nullptr) {
        cut(first_block);
    } else {
        for (const Op& op : done->ops)
            cut(op.link->block);
    }
    // A jump that stored follows its link; a spent budget makes that leave too.
    engine_budget = 0;
}

void mend_cut_blocks()
{
    for (CutBlock& c : cut_blocks)
        if (!c.block->retired)
            for (std::size_t k = 0; k < c.handlers.size(); ++k)
                c.block->ops[k].fn = c.handlers[k];
    cut_blocks.clear();
}

}  // namespace

const std::vector<WatchHit>& watch_hits() { return hits; }

void clear_engine_stop()
{
    engine_stop = EngineStop::none;
    hits.clear();
}

// Calls f with the linear address of every watched byte.
template <class F>
void for_each_watched_byte(F f)
{
    for (const WriteWatch& watch : watches())
        for (std::uint32_t k = 0; k < watch.length; ++k)
            f(wrap_address(watch.linear + k));
}

// The watches whose bytes carry the attribute, and the generation of the list they were
// taken from: the attributes change only when the list does, so that a single step
// costs the watched bytes, not the megabyte.
namespace {
std::vector<WriteWatch> marked_watches;
std::uint64_t marked_generation = ~std::uint64_t{0};
}  // namespace

void mark_watched_bytes()
{
    if (marked_generation != debug_points_generation) {
        for (const WriteWatch& watch : marked_watches)
            for (std::uint32_t k = 0; k < watch.length; ++k)
                memory_attributes[wrap_address(watch.linear + k)] &= static_cast<std::uint8_t>(~attribute::WATCH);
        for_each_watched_byte([](std::uint32_t a) { memory_attributes[a] |= attribute::WATCH; });
        marked_watches = watches();
        marked_generation = debug_points_generation;
    }
    take_watched_values();
}

void take_watched_values()
{
    for_each_watched_byte([](std::uint32_t a) { watched_values[a] = guest_memory[a]; });
}

void watched_byte_stored(std::uint32_t linear, std::uint8_t value)
{
    const std::uint8_t old_value = watched_values[linear];
    if (old_value == value)
        return;
    watched_values[linear] = value;
    // A second store to the byte in the same instruction keeps the first old value; one
    // that puts that value back leaves nothing to report.
    const auto same = std::find_if(hits.begin(), hits.end(), [&](const WatchHit& h) { return h.linear == linear; });
    if (same == hits.end())
        hits.push_back({linear, old_value, value, {}});
    else if (same->old_value != value)
        same->new_value = value;
    else
        hits.erase(same);
    engine_stop = hits.empty() ? EngineStop::none : EngineStop::watch;
    cut_running_block();
}

void engine_entered(Block* first)
{
    first_block = first;
}

void engine_left(const Block& left, std::uint32_t ran)
{
    // The blocks in the trail ran to their end, and `left` ran `ran`. Only the newest
    // LAST_EXECUTED_LENGTH instructions are wanted: they are gathered from the newest
    // block back, then noted oldest first.
    GuestIp newest[LAST_EXECUTED_LENGTH];
    std::uint32_t gathered = 0;
    const Block* b = &left;
    std::uint32_t count = std::min(ran, left.instruction_count);
    for (std::uint32_t k = 1; b != nullptr && gathered < LAST_EXECUTED_LENGTH; ++k) {
        for (std::uint32_t i = count; i-- > 0 && gathered < LAST_EXECUTED_LENGTH;)
            newest[gathered++] = {b->cs, b->ops[i].ip};
        b = k <= BLOCK_TRAIL_LENGTH ? completed_before(k) : nullptr;
        count = b != nullptr ? b->instruction_count : 0;
    }
    while (gathered > 0)
        note_executed(newest[--gathered]);
    if (engine_stop == EngineStop::watch && executed_total != 0) {
        const GuestIp by = executed[(executed_total - 1) % LAST_EXECUTED_LENGTH];
        for (WatchHit& hit : hits)
            hit.by = by;
    }
    mend_cut_blocks();
    // Outside the engine no block runs, and the ones named may be freed.
    first_block = nullptr;
    std::fill(std::begin(block_trail.ends), std::end(block_trail.ends), nullptr);
    block_trail_cursor = 0;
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
