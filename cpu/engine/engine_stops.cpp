#include "cpu/engine/engine_stops.h"

#include <algorithm>
#include <optional>

#include "cpu/engine/byte_uses.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/op_handlers.h"
#include "cpu/engine/operands.h"
#include "cpu/engine/vga_window.h"
#include "cpu/engine/write_log.h"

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

// A cut spends the budget so that a jump that stored leaves too; what was left of it
// comes back when the engine leaves (with what was spent after the cut, by a REP's
// iterations), so that budget - engine_budget stays the count of what ran.
std::optional<std::int64_t> budget_before_cut;

// Like a store into code, but the blocks stay decoded.
void cut_running_block()
{
    if (!budget_before_cut)
        budget_before_cut = engine_budget;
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

// Calls f with the linear address of every byte of the watches in list.
template <class F>
void for_each_byte_of(const std::vector<WriteWatch>& list, F f)
{
    for (const WriteWatch& watch : list)
        for (std::uint32_t k = 0; k < watch.length; ++k)
            f(wrap_address(watch.linear + k));
}

// Calls f with the linear address of every byte watched for writes.
template <class F>
void for_each_watched_byte(F f)
{
    for_each_byte_of(watches(), f);
}

// The watches whose bytes carry the attribute, and the generation of the list they were
// taken from: the attributes change only when the list does, so that a single step
// costs the watched bytes, not the megabyte.
namespace {
std::vector<WriteWatch> marked_watches;
std::vector<WriteWatch> marked_read_watches;
std::uint64_t marked_generation = ~std::uint64_t{0};

bool read_watched(std::uint32_t linear)
{
    for (const WriteWatch& watch : marked_read_watches)
        if (wrap_address(linear - watch.linear) < watch.length)
            return true;
    return false;
}

void mark_read_watches()
{
    for_each_byte_of(marked_read_watches, [](std::uint32_t a) {
        if (!byte_use_awaits_read(a))
            memory_attributes[a] &= static_cast<std::uint8_t>(~attribute::LOAD);
    });
    for_each_byte_of(read_watches(), [](std::uint32_t a) { memory_attributes[a] |= attribute::LOAD; });
    marked_read_watches = read_watches();
    load_attributes_marked = byte_uses || !read_watches().empty();
    refresh_loads_noticed();
}

}  // namespace

void mark_watched_bytes()
{
    if (marked_generation != debug_points_generation) {
        for_each_byte_of(marked_watches, [](std::uint32_t a) {
            memory_attributes[a] &= static_cast<std::uint8_t>(~attribute::WATCH);
        });
        for_each_watched_byte([](std::uint32_t a) { memory_attributes[a] |= attribute::WATCH; });
        marked_watches = watches();
        mark_read_watches();
        marked_generation = debug_points_generation;
    }
    any_watch_marked = !watches().empty() || !read_watches().empty();
    take_watched_values();
    take_followed_values();
}

void take_watched_values()
{
    for_each_watched_byte([](std::uint32_t a) { watched_values[a] = guest_memory[a]; });
}

namespace {

void note_watch_hit(std::uint32_t linear, std::uint8_t value, std::uint16_t service)
{
    const std::uint8_t old_value = watched_values[linear];
    watched_values[linear] = value;
    if (watch_stops_muted)
        return;
    // A second store to the byte in the same instruction keeps the first old value.
    const auto same = std::find_if(hits.begin(), hits.end(), [&](const WatchHit& h) { return h.linear == linear; });
    if (same == hits.end())
        hits.push_back({linear, old_value, value, {}, service});
    else
        same->new_value = value;
    engine_stop = EngineStop::watch;
    cut_running_block();
}

}  // namespace

void watched_byte_stored(std::uint32_t linear, std::uint8_t value) { note_watch_hit(linear, value, NO_SERVICE); }

void byte_loaded(std::uint32_t linear, std::uint8_t value)
{
    if (byte_uses)
        byte_use_loaded(linear);
    if (!read_watched(linear)) {
        memory_attributes[linear] &= static_cast<std::uint8_t>(~attribute::LOAD);
        return;
    }
    if (watch_stops_muted)
        return;
    const auto same = std::find_if(hits.begin(), hits.end(), [&](const WatchHit& h) { return h.read && h.linear == linear; });
    if (same == hits.end())
        hits.push_back({linear, value, value, {}, NO_SERVICE, true});
    engine_stop = EngineStop::watch;
    cut_running_block();
}

void watched_bytes_changed_by_service(std::uint8_t service)
{
    for_each_watched_byte([service](std::uint32_t a) {
        if (guest_memory[a] != watched_values[a])
            note_watch_hit(a, guest_memory[a], service);
    });
}

void leave_after_this_instruction() { cut_running_block(); }

void engine_entered(Block* first)
{
    first_block = first;
}

void engine_left(const Block& left, std::uint32_t ran)
{
    if (budget_before_cut) {
        engine_budget += *budget_before_cut;
        budget_before_cut.reset();
    }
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
        // A REP stopped between two iterations is still at the instruction that wrote.
        const bool unfinished = by.cs == cpu.CS && by.ip == cpu.IP;
        unfinished_watch_stop = unfinished ? linear_address(cpu.CS, cpu.IP) : NO_LINEAR;
    }
    if (const std::uint32_t done = std::min(ran, left.instruction_count); writes_waiting && done != 0) {
        const Op& writer = left.ops[done - 1];
        name_waiting_writes({left.cs, writer.ip}, instructions_executed_before(writer) + 1, writer_frame(writer));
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
