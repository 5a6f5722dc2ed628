// How an instruction's semantics become a handler: the handler unpacks the live state,
// runs the instruction, and tail-calls the next operation (or follows the block's link,
// or leaves the engine when the instruction stops the run).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cpu/engine/decoded_block.h"

// What an instruction that may stop the run asks for.
enum class Flow {
    next,         // on to the next instruction
    stop_here,    // the run stops with IP on this instruction, which counts as executed
    leave_after,  // the engine leaves with IP on the next instruction (CS changed)
    leave_to_target,  // the engine leaves with IP at transfer_target (a far transfer)
    jump_to_target,   // on to the instruction at transfer_target in CS (RET, indirect JMP)
};

// Where a transfer whose target is known only when it runs goes.
inline std::uint16_t transfer_target = 0;

// Instructions the engine may run before it comes back to the run loop; the hotkeys,
// the host's events and the stop checks are attended to when it runs out.
inline std::int64_t engine_budget = 0;
// With "run": no instruction at this IP starts a block, and a link to it leaves.
constexpr std::uint32_t NO_STOP_IP = 0x10000;
inline std::uint32_t engine_stop_ip = NO_STOP_IP;

// Leaving the engine: the live state goes to the register file with IP as given, and
// the instructions of the block up to `executed` are counted as run.
void leave_engine(const Op* executed, std::uint16_t ip, const Live& s);
// An operation whose code was overwritten: the run leaves with IP on it, not counted.
ZEMBO_HANDLER void leave_before(ZEMBO_OP_PARAMS);
// The rare ends of an operation, apart so that handlers need no stack frame of their
// own: the run stops with IP on op (counted), or leaves with IP after it; the budget
// spent at a block's end (the block's instructions already taken from it).
ZEMBO_HANDLER void leave_at_op(ZEMBO_OP_PARAMS);
ZEMBO_HANDLER void leave_after_op(ZEMBO_OP_PARAMS);
ZEMBO_HANDLER void leave_to_target_op(ZEMBO_OP_PARAMS);
ZEMBO_HANDLER void follow_link_slowly(ZEMBO_OP_PARAMS);
// The block at transfer_target in CS, looked up (and decoded when new) as the run goes.
ZEMBO_HANDLER void follow_transfer(ZEMBO_OP_PARAMS);
// The first operation of a block that starts on a breakpoint: the run leaves before the
// instruction, unless it is the one the run starts on.
ZEMBO_HANDLER void stop_at_breakpoint(ZEMBO_OP_PARAMS);
ZEMBO_HANDLER void stop_on_runaway(ZEMBO_OP_PARAMS);

// The blocks that ran to their end last, for the debugger's "last", as the operations
// they ended at. When the engine leaves, the entries are turned into instruction
// addresses while every block they name is still alive, and the ring is filled with nulls
// again. Noting a block is one store and a step of the cursor, a byte offset into the
// ring's 256 bytes that wraps by itself.
constexpr unsigned BLOCK_TRAIL_LENGTH = 32;
struct BlockTrail {
    const Op* ends[BLOCK_TRAIL_LENGTH];
};
static_assert(sizeof(const Op*) * BLOCK_TRAIL_LENGTH == 256);
inline BlockTrail block_trail{};
inline std::uint8_t block_trail_cursor = 0;  // the next entry's offset in bytes
inline void note_block_done(const Op* end)
{
    const std::uint8_t cursor = block_trail_cursor;
    std::memcpy(reinterpret_cast<char*>(block_trail.ends) + cursor, &end, sizeof end);
    block_trail_cursor = static_cast<std::uint8_t>(cursor + sizeof end);
}

// The newest entry of the trail, and taking it back.
inline const Op* newest_block_end()
{
    const Op* end;
    std::memcpy(&end, reinterpret_cast<const char*>(block_trail.ends) + static_cast<std::uint8_t>(block_trail_cursor - sizeof end), sizeof end);
    return end;
}
inline void forget_newest_block_end() { block_trail_cursor = static_cast<std::uint8_t>(block_trail_cursor - sizeof(const Op*)); }

// The link of a block end whose following block is not known yet: following it decodes
// that block (or finds it) and links the block end to it.
ZEMBO_HANDLER void link_on_first_use(ZEMBO_OP_PARAMS);
constexpr Op make_unlinked_op()
{
    Op op{};
    op.fn = link_on_first_use;
    return op;
}
inline constinit const Op unlinked_op = make_unlinked_op();

template <class Instruction>
[[gnu::flatten]] ZEMBO_HANDLER void op_fn(ZEMBO_OP_PARAMS)
{
    Live s = ZEMBO_LIVE_PARAMS;
    if constexpr (std::is_void_v<decltype(Instruction::execute(*op, s))>) {
        Instruction::execute(*op, s);
    } else {
        const Flow flow = Instruction::execute(*op, s);
        if (flow == Flow::stop_here) [[unlikely]]
            ZEMBO_MUSTTAIL return leave_at_op(op, ZEMBO_LIVE_ARGS(s));
        if (flow == Flow::leave_after) [[unlikely]]
            ZEMBO_MUSTTAIL return leave_after_op(op, ZEMBO_LIVE_ARGS(s));
        if (flow == Flow::leave_to_target) [[unlikely]]
            ZEMBO_MUSTTAIL return leave_to_target_op(op, ZEMBO_LIVE_ARGS(s));
        if (flow == Flow::jump_to_target)
            ZEMBO_MUSTTAIL return follow_transfer(op, ZEMBO_LIVE_ARGS(s));
    }
    ZEMBO_MUSTTAIL return op[1].fn(op + 1, ZEMBO_LIVE_ARGS(s));
}

// The end of a block: it has run to completion, and the run goes on through the link
// of `op` (a jump, or the end operation: AtEnd) to its target IP in op->disp. No link
// leads to the run's stop IP: links are made only to other IPs, and a new stop IP drops
// every decoded block. A jump is its block's last instruction, so the end operation
// follows it, and its index is the number of the block's instructions.
//
// The block's instructions are taken from the budget first, in one step on memory, and
// before a jump's condition is looked at; when it is spent, follow_link_slowly gives them
// back as the engine leaves.
[[gnu::always_inline]] inline bool budget_left_after(const Op* end)
{
    return (engine_budget -= end->index) > 0;
}

[[gnu::always_inline]] inline ZEMBO_HANDLER void go_through_link(ZEMBO_OP_PARAMS)
{
    ++const_cast<Op*>(op)->executions;
    note_block_done(op);
    const Op* next = op->link;
    ZEMBO_MUSTTAIL return next->fn(next, ZEMBO_PARAM_NAMES);
}

template <bool AtEnd>
[[gnu::always_inline]] inline ZEMBO_HANDLER void follow_link(ZEMBO_OP_PARAMS)
{
    if (!budget_left_after(AtEnd ? op : op + 1)) [[unlikely]]
        ZEMBO_MUSTTAIL return follow_link_slowly(op, ZEMBO_PARAM_NAMES);
    ZEMBO_MUSTTAIL return go_through_link(op, ZEMBO_PARAM_NAMES);
}

// A conditional jump's end of the block: through its own link when Taken (a predicate
// of the live state) holds, else through the end operation's.
template <class Taken>
[[gnu::always_inline]] inline ZEMBO_HANDLER void follow_jump_if(ZEMBO_OP_PARAMS)
{
    const bool taken = Taken{}(ZEMBO_LIVE_PARAMS);
    const Op* end = op + 1;
    if (!budget_left_after(end)) [[unlikely]]
        ZEMBO_MUSTTAIL return follow_link_slowly(taken ? op : end, ZEMBO_PARAM_NAMES);
    if (taken)
        ZEMBO_MUSTTAIL return go_through_link(op, ZEMBO_PARAM_NAMES);
    ZEMBO_MUSTTAIL return go_through_link(end, ZEMBO_PARAM_NAMES);
}

// The operation after a block's last instruction when that one does not jump.
inline ZEMBO_HANDLER void end_of_block(ZEMBO_OP_PARAMS)
{
    ZEMBO_MUSTTAIL return follow_link<true>(op, ZEMBO_PARAM_NAMES);
}
