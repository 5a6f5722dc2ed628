// The run engine: decoded blocks cached by linear address, linked to each other as the
// guest's jumps find them, retired when the guest stores into their bytes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cpu/engine/byte_uses.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/flag_liveness.h"
#include "cpu/engine/instruction_decoder.h"
#include "cpu/engine/outside_writes.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/runaway.h"
#include "cpu/engine/vga_window.h"
#include "cpu/engine/write_log.h"
#include "cpu/x87/host_stack.h"

namespace {

// Past this many blocks the cache is dropped and decoding starts afresh.
constexpr std::size_t MAX_LIVE_BLOCKS = 16384;

constexpr unsigned PAGE_BITS = 12;
constexpr std::uint32_t PAGE_SIZE = 1u << PAGE_BITS;

std::vector<std::unique_ptr<Block>> live_blocks;
// Retired blocks may still be running; they are freed when the engine is next entered.
std::vector<std::unique_ptr<Block>> retired_blocks;
// The block that starts at each linear address, in pages made when first needed.
std::unique_ptr<Block*[]> block_pages[GUEST_MEMORY_SIZE / PAGE_SIZE];
// The live blocks whose bytes lie in each page.
std::vector<Block*> blocks_in_page[GUEST_MEMORY_SIZE / PAGE_SIZE];

Block*& block_slot(std::uint32_t linear)
{
    std::unique_ptr<Block*[]>& page = block_pages[linear >> PAGE_BITS];
    if (!page)
        page = std::make_unique<Block*[]>(PAGE_SIZE);
    return page[linear & (PAGE_SIZE - 1)];
}

// A block's bytes run on within CS as IP does: past CS:FFFF they continue at CS:0000.
std::uint32_t block_byte(const Block& b, std::uint32_t k)
{
    return linear_address(b.cs, static_cast<std::uint16_t>(b.ip + k));
}

bool covers(const Block& b, std::uint32_t linear)
{
    const std::uint32_t offset = wrap_address(linear - linear_address(b.cs, 0));
    return offset <= 0xFFFF && static_cast<std::uint16_t>(offset - b.ip) < b.byte_count;
}

// The 256-byte pieces of memory that hold decoded code, so that a writer outside the
// guest is checked against them alone; a piece stays listed until the code is forgotten.
constexpr unsigned PIECE_BITS = 8;
constexpr std::uint32_t PIECE_SIZE = 1u << PIECE_BITS;
std::vector<std::uint32_t> code_pieces;
std::vector<bool> is_code_piece(GUEST_MEMORY_SIZE / PIECE_SIZE);
std::vector<std::uint8_t> kept_code_bytes;

// The ROM's stubs at F000 are code too, but no service writes there.
constexpr std::uint32_t ROM_BASE = 0xF0000;

void list_code_piece(std::uint32_t linear)
{
    const std::uint32_t piece = linear >> PIECE_BITS;
    if (is_code_piece[piece] || linear >= ROM_BASE)
        return;
    is_code_piece[piece] = true;
    code_pieces.push_back(piece);
}

void forget_code_pieces()
{
    for (std::uint32_t piece : code_pieces)
        is_code_piece[piece] = false;
    code_pieces.clear();
}

void mark_code(const Block& b, bool decoded)
{
    for (std::uint32_t k = 0; k < b.byte_count; ++k) {
        std::uint8_t& attributes = memory_attributes[block_byte(b, k)];
        attributes = decoded ? (attributes | attribute::CODE) : (attributes & ~attribute::CODE);
        if (decoded)
            list_code_piece(block_byte(b, k));
    }
}

// The runs of a block to its end, through any of its operations.
std::uint64_t executions_of(const Block& b)
{
    std::uint64_t runs = 0;
    for (const Op& op : b.ops)
        runs += op.executions;
    return runs;
}

void fold_counts(Block& b)
{
    const std::uint64_t runs = executions_of(b);
    if (runs == 0)
        return;
    for (std::uint32_t k = 0; k < b.instruction_count; ++k)
        opcode_counts[b.ops[k].opcode] += runs;
    instruction_count += runs * b.instruction_count;
    for (Op& op : b.ops)
        op.executions = 0;
}

// The instructions of a block before index `end` ran, the rest did not; the engine leaves.
// They are taken from the budget too, so that every instruction the engine runs spends
// one unit of it.
void count_first(const Block& b, std::uint32_t end)
{
    engine_left(b, end);
    if (!b.counted)
        return;
    end = std::min(end, b.instruction_count);
    for (std::uint32_t k = 0; k < end; ++k)
        ++opcode_counts[b.ops[k].opcode];
    instruction_count += end;
    engine_budget -= end;
}

bool links_into(const Op* link, const Block& b)
{
    return link->block == &b;
}

void add_live_block(std::unique_ptr<Block> b)
{
    for (std::uint32_t k = 0; k < b->byte_count; ++k) {
        const std::uint32_t page = block_byte(*b, k) >> PAGE_BITS;
        if (std::find(b->pages.begin(), b->pages.end(), page) == b->pages.end())
            b->pages.push_back(page);
    }
    for (std::uint32_t page : b->pages)
        blocks_in_page[page].push_back(b.get());
    b->live_index = live_blocks.size();
    live_blocks.push_back(std::move(b));
}

// The block leaves the live list (the last one takes its place) for the retired one.
void move_to_retired(Block* b)
{
    for (std::uint32_t page : b->pages)
        std::erase(blocks_in_page[page], b);
    const std::size_t at = b->live_index;
    retired_blocks.push_back(std::move(live_blocks[at]));
    if (at + 1 != live_blocks.size()) {
        live_blocks[at] = std::move(live_blocks.back());
        live_blocks[at]->live_index = at;
    }
    live_blocks.pop_back();
}

void link(Op* from, Block* to)
{
    from->link = to->ops.data();
    to->linked_from.push_back(from);
}

void retire(Block* b)
{
    b->retired = true;
    for (Op& op : b->ops)
        op.fn = leave_before;
    Block*& slot = block_slot(b->linear);
    if (slot == b)
        slot = nullptr;
    for (Op* from : b->linked_from)
        if (links_into(from->link, *b))
            from->link = &unlinked_op;
    b->linked_from.clear();
    // Its own links go: the blocks it linked to must not keep pointers into it.
    for (Op& op : b->ops)
        if (op.link != &unlinked_op && op.link->block != b) {
            std::erase(op.link->block->linked_from, &op);
            op.link = &unlinked_op;
        }
}

void release_retired_blocks()
{
    for (const auto& b : retired_blocks)
        fold_counts(*b);
    retired_blocks.clear();
}

// The generation of breakpoints and watches the decoded blocks were split for.
std::uint64_t decoded_debug_points = 0;

bool starts_breakpoint(std::uint16_t cs, std::uint16_t ip)
{
    return !breakpoints().empty() && is_breakpoint(linear_address(cs, ip));
}

// Under the runaway detector a block lies wholly inside the guest's code, or is one
// instruction outside it, so that the check at a block's start sees every instruction
// outside (the ROM's handlers are short).
bool ends_block_for_runaway(std::uint16_t cs, std::uint16_t start, std::uint16_t next)
{
    return runaway_detector_on &&
           (outside_guest_code(linear_address(cs, start)) || outside_guest_code(linear_address(cs, next)));
}

// Decodes instructions from CS:IP until one ends the block, the length limit, the run's
// stop IP, a breakpoint, the edge of the guest's code under the runaway detector, or the
// end of the segment.
std::unique_ptr<Block> decode_block(std::uint16_t cs, std::uint16_t ip)
{
    auto b = std::make_unique<Block>();
    b->cs = cs;
    b->ip = ip;
    b->linear = b->first_byte = linear_address(cs, ip);
    b->ops.reserve(MAX_BLOCK_INSTRUCTIONS + 1);
    DecodeCursor c{cs, ip};
    std::uint32_t span = 0;
    std::vector<FlagEffect> effects;
    effects.reserve(MAX_BLOCK_INSTRUCTIONS);
    for (unsigned n = 0; n < MAX_BLOCK_INSTRUCTIONS; ++n) {
        if (n > 0 && (c.pos == engine_stop_ip || starts_breakpoint(cs, c.pos) || ends_block_for_runaway(cs, ip, c.pos)))
            break;
        Op op{};
        op.link = &unlinked_op;
        op.block = b.get();
        op.index = static_cast<std::uint8_t>(n);
        const std::uint16_t start = c.pos;
        const std::uint32_t reads_before = c.reads;
        decoded_flag_effect = {};
        const BlockEnd end = decode_instruction(c, op);
        note_decoded_bytes(cs, start, c.reads - reads_before);
        effects.push_back(decoded_flag_effect);
        span = std::max(span, static_cast<std::uint16_t>(start - ip) + (c.reads - reads_before));
        b->ops.push_back(op);
        if (end == BlockEnd::yes || c.pos < start || c.pos > 0xFFF0)
            break;
    }
    quieten_dead_flags(b->ops, effects);
    fuse_closing_jump(b->ops, effects);
    b->instruction_count = static_cast<std::uint32_t>(b->ops.size());
    b->byte_count = span;
    Op end{};
    end.fn = end_of_block;
    end.link = &unlinked_op;
    end.block = b.get();
    end.ip = end.next_ip = b->ops.back().next_ip;
    end.disp = end.next_ip;
    end.index = static_cast<std::uint8_t>(b->ops.size());
    b->ops.push_back(end);
    b->ops.shrink_to_fit();  // most blocks are short: the room reserved for 32 would stay resident
    if (starts_breakpoint(cs, ip)) {
        b->first_handler = b->ops[0].fn;
        b->ops[0].fn = stop_at_breakpoint;
    }
    if (runaway_detector_on && outside_guest_code(b->linear)) {
        b->breakpoint_first = b->first_handler != nullptr;
        if (!b->breakpoint_first)
            b->first_handler = b->ops[0].fn;
        b->ops[0].fn = stop_on_runaway;
    }
    return b;
}

Block* find_or_decode(std::uint16_t cs, std::uint16_t ip)
{
    Block*& slot = block_slot(linear_address(cs, ip));
    if (slot != nullptr && slot->cs == cs && slot->ip == ip)
        return slot;
    std::unique_ptr<Block> b = decode_block(cs, ip);
    mark_code(*b, true);
    slot = b.get();
    add_live_block(std::move(b));
    return slot;
}

}  // namespace

void store_noticed()
{
    const NoticedStore store = noticed_store;
    std::uint32_t at[2];
    for (unsigned k = 0; k < store.bytes; ++k) {
        at[k] = wrap_address(store.address + k);
        guest_memory[at[k]] = static_cast<Byte>(store.value >> (8 * k));
    }
    for (unsigned k = 0; k < store.bytes; ++k) {
        const std::uint8_t attributes = memory_attributes[at[k]];
        const auto value = static_cast<Byte>(store.value >> (8 * k));
        if ((attributes & attribute::VGA) != 0)
            display_buffer[at[k] - VGA_WINDOW_BASE] = value;
        if ((attributes & attribute::PLANAR) != 0)
            planar_store(at[k], value);
        if ((attributes & attribute::CODE) != 0)
            code_was_written(at[k]);
        if ((attributes & attribute::WATCH) != 0)
            watched_byte_stored(at[k], value);
        if ((attributes & attribute::USE_MAP) != 0)
            byte_use_stored(at[k]);
        if ((attributes & attribute::FOLLOW) != 0)
            followed_byte_stored(at[k], value);
    }
}

void code_was_written(std::uint32_t linear)
{
    std::vector<Block*> hit;
    for (Block* b : blocks_in_page[linear >> PAGE_BITS])
        if (covers(*b, linear))
            hit.push_back(b);
    std::vector<std::uint32_t> pages;
    for (Block* b : hit) {
        retire(b);
        mark_code(*b, false);
        pages.insert(pages.end(), b->pages.begin(), b->pages.end());
        move_to_retired(b);
    }
    // Bytes shared with blocks that stay are still code: such blocks share a page.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (std::uint32_t page : pages)
        for (Block* b : blocks_in_page[page])
            for (Block* gone : hit)
                if (covers(*b, gone->first_byte) || covers(*gone, b->first_byte))
                    mark_code(*b, true);
}

void leave_engine(const Op* executed, std::uint16_t ip, const Live& s)
{
    machine_store_live(s, cpu);
    cpu.IP = ip;
    count_first(*executed->block, executed->index + 1u);
}

ZEMBO_HANDLER void leave_before(ZEMBO_OP_PARAMS)
{
    machine_store_live(ZEMBO_LIVE_PARAMS, cpu);
    cpu.IP = op->ip;
    count_first(*op->block, op->index);
}

ZEMBO_HANDLER void leave_at_op(ZEMBO_OP_PARAMS) { leave_engine(op, op->ip, ZEMBO_LIVE_PARAMS); }

ZEMBO_HANDLER void leave_after_op(ZEMBO_OP_PARAMS) { leave_engine(op, op->next_ip, ZEMBO_LIVE_PARAMS); }

ZEMBO_HANDLER void leave_to_target_op(ZEMBO_OP_PARAMS) { leave_engine(op, transfer_target, ZEMBO_LIVE_PARAMS); }

ZEMBO_HANDLER void follow_transfer(ZEMBO_OP_PARAMS)
{
    const std::uint16_t ip = transfer_target;
    Block* done = op->block;
    const std::int64_t budget = engine_budget - done->instruction_count;
    if (budget <= 0 || ip == engine_stop_ip || !done->counted) {
        leave_engine(op, ip, ZEMBO_LIVE_PARAMS);  // which spends the block's budget
        return;
    }
    engine_budget = budget;
    ++const_cast<Op*>(op)->executions;
    note_block_done(op);
    const Op* next = find_or_decode(cpu.CS, ip)->ops.data();
    ZEMBO_MUSTTAIL return next->fn(next, ZEMBO_PARAM_NAMES);
}

// The budget is spent; the block's instructions were already taken from it.
ZEMBO_HANDLER void follow_link_slowly(ZEMBO_OP_PARAMS)
{
    engine_budget += op->block->instruction_count;
    leave_engine(op, static_cast<std::uint16_t>(op->disp), ZEMBO_LIVE_PARAMS);  // which spends them again
}

// The block end just noted in the trail has no link yet. The run's stop IP is never
// linked to: the engine leaves there, as if the block end had not been reached.
ZEMBO_HANDLER void link_on_first_use(ZEMBO_OP_PARAMS)
{
    (void)op;  // unlinked_op itself
    Op* end = const_cast<Op*>(newest_block_end());
    const auto ip = static_cast<std::uint16_t>(end->disp);
    if (ip == engine_stop_ip) {
        forget_newest_block_end();
        --end->executions;
        ZEMBO_MUSTTAIL return follow_link_slowly(end, ZEMBO_PARAM_NAMES);
    }
    link(end, find_or_decode(cpu.CS, ip));
    ZEMBO_MUSTTAIL return end->link->fn(end->link, ZEMBO_PARAM_NAMES);
}

ZEMBO_HANDLER void stop_at_breakpoint(ZEMBO_OP_PARAMS)
{
    const Block& b = *op->block;
    if (b.linear == passing_breakpoint) {
        passing_breakpoint = NO_LINEAR;
        ZEMBO_MUSTTAIL return b.first_handler(op, ZEMBO_PARAM_NAMES);
    }
    engine_stop = EngineStop::breakpoint;
    ZEMBO_MUSTTAIL return leave_before(op, ZEMBO_PARAM_NAMES);
}

ZEMBO_HANDLER void stop_on_runaway(ZEMBO_OP_PARAMS)
{
    const Block& b = *op->block;
    if (b.linear == passing_runaway) {
        passing_runaway = NO_LINEAR;
    } else if (runaway_at(b.linear)) {
        engine_stop = EngineStop::runaway;
        ZEMBO_MUSTTAIL return leave_before(op, ZEMBO_PARAM_NAMES);
    }
    if (b.breakpoint_first)
        ZEMBO_MUSTTAIL return stop_at_breakpoint(op, ZEMBO_PARAM_NAMES);
    ZEMBO_MUSTTAIL return b.first_handler(op, ZEMBO_PARAM_NAMES);
}

void run_engine(std::int64_t budget)
{
    release_retired_blocks();
    if (decoded_debug_points != debug_points_generation) {
        mark_watched_bytes();
        forget_decoded_code();
        decoded_debug_points = debug_points_generation;
    }
    if (live_blocks.size() > MAX_LIVE_BLOCKS)
        forget_decoded_code();
    Block* b = find_or_decode(cpu.CS, cpu.IP);
    engine_budget = budget;
    const Live s = machine_live_from(cpu);
    const Op* first = b->ops.data();
    engine_entered(b);
    first->fn(first, ZEMBO_LIVE_ARGS(s));
    // Whatever looks at the x87 next, outside the engine, sees FpuState.
    x87_settle(x87_unit);
}

void execute_instruction(std::uint8_t)
{
    // One block for every single step, kept so that a step allocates nothing.
    static Block step;
    step.counted = false;
    step.cs = cpu.CS;
    step.ip = cpu.IP;
    step.ops.assign(2, Op{});
    DecodeCursor c{cpu.CS, cpu.IP};
    Op& op = step.ops[0];
    op.link = &unlinked_op;
    op.block = &step;
    decode_instruction(c, op);
    note_decoded_bytes(cpu.CS, cpu.IP, c.reads);
    step.instruction_count = 1;
    Op& end = step.ops[1];
    end.fn = end_of_block;
    end.link = &unlinked_op;
    end.block = &step;
    end.ip = end.next_ip = op.next_ip;
    end.disp = end.next_ip;
    end.index = 1;
    const std::int64_t kept_budget = engine_budget;
    engine_budget = 0;  // no link is followed: the end leaves at once
    const Live s = machine_live_from(cpu);
    engine_entered(&step);
    op.fn(&op, ZEMBO_LIVE_ARGS(s));
    x87_settle(x87_unit);
    engine_budget = kept_budget;
}

std::uint64_t instructions_executed_before(const Op& current)
{
    std::uint64_t n = instruction_count + current.index;
    for (const auto& b : live_blocks)
        n += executions_of(*b) * b->instruction_count;
    for (const auto& b : retired_blocks)
        n += executions_of(*b) * b->instruction_count;
    return n;
}

void sync_engine_counts()
{
    for (const auto& b : live_blocks)
        fold_counts(*b);
    for (const auto& b : retired_blocks)
        fold_counts(*b);
}

void forget_decoded_code()
{
    take_watched_values();
    sync_engine_counts();
    for (const auto& b : live_blocks)
        mark_code(*b, false);
    live_blocks.clear();
    retired_blocks.clear();
    for (auto& page : block_pages)
        page.reset();
    forget_code_pieces();
    for (auto& blocks : blocks_in_page)
        blocks.clear();
}

void before_outside_writes()
{
    kept_code_bytes.resize(code_pieces.size() * PIECE_SIZE);
    for (std::size_t k = 0; k < code_pieces.size(); ++k)
        std::memcpy(&kept_code_bytes[k * PIECE_SIZE], &guest_memory[code_pieces[k] << PIECE_BITS], PIECE_SIZE);
    note_followed_before_service();
}

void after_outside_writes(std::uint8_t writer)
{
    // Listed before the writer ran: retiring blocks lists no new piece.
    const std::size_t kept = std::min(code_pieces.size(), kept_code_bytes.size() / PIECE_SIZE);
    for (std::size_t k = 0; k < kept; ++k) {
        const std::uint32_t base = code_pieces[k] << PIECE_BITS;
        if (std::memcmp(&kept_code_bytes[k * PIECE_SIZE], &guest_memory[base], PIECE_SIZE) == 0)
            continue;
        for (std::uint32_t i = 0; i < PIECE_SIZE; ++i)
            if (kept_code_bytes[k * PIECE_SIZE + i] != guest_memory[base + i] &&
                (memory_attributes[base + i] & attribute::CODE) != 0)
                code_was_written(base + i);
    }
    if (!watches().empty())
        watched_bytes_changed_by_service(writer);
    followed_bytes_changed_by_service();
}

void set_engine_stop_ip(std::uint32_t ip)
{
    if (ip == engine_stop_ip)
        return;
    forget_decoded_code();
    engine_stop_ip = ip;
}
