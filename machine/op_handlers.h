// How an instruction's semantics become a handler: the handler unpacks the live state,
// runs the instruction, and tail-calls the next operation (or follows the block's link,
// or leaves the engine when the instruction stops the run).
#pragma once

#include <cstdint>
#include <type_traits>

#include "machine/decoded_block.h"

// What an instruction that may stop the run asks for.
enum class Flow {
    next,         // on to the next instruction
    stop_here,    // the run stops with IP on this instruction, which counts as executed
    leave_after,  // the engine leaves with IP on the next instruction (CS changed)
};

// Instructions the engine may run before it comes back to the run loop; the hotkeys,
// the host's events and the stop checks are attended to when it runs out.
inline std::int64_t engine_budget = 0;
// With "run": no instruction at this IP starts a block, and a link to it leaves.
constexpr std::uint32_t NO_STOP_IP = 0x10000;
inline std::uint32_t engine_stop_ip = NO_STOP_IP;

// Leaving the engine: the live state goes to the register file with IP as given. The
// instructions of the block after `executed` did not run and are taken off the counts.
void leave_engine(const Op* executed, std::uint16_t ip, const Live& s);
// An operation whose code was overwritten: the run leaves with IP on it, uncounted.
void leave_before(ZEMBO_OP_PARAMS);
// The block that starts at `ip` in CS, decoded when new, linked from `from`.
Block* resolve_link(Block* from, unsigned k, std::uint16_t ip);

template <class Instruction>
void op_fn(ZEMBO_OP_PARAMS)
{
    Live s{lo, hi, res, cc, cf};
    if constexpr (std::is_void_v<decltype(Instruction::execute(*op, s))>) {
        Instruction::execute(*op, s);
    } else {
        const Flow flow = Instruction::execute(*op, s);
        if (flow != Flow::next) [[unlikely]] {
            leave_engine(op, flow == Flow::stop_here ? op->ip : op->next_ip, s);
            return;
        }
    }
    ZEMBO_MUSTTAIL return op[1].fn(op + 1, ZEMBO_LIVE_ARGS(s));
}

// The end of a block: on to the block at the fall-through (K = 0, op->next_ip) or the
// jump target (K = 1, op->disp), counted as a whole when entered.
template <unsigned K>
void follow_link(ZEMBO_OP_PARAMS)
{
    const auto ip = static_cast<std::uint16_t>(K == 0 ? op->next_ip : op->disp);
    Block* next = op->block->link[K];
    if (engine_budget <= 0 || ip == engine_stop_ip) [[unlikely]] {
        leave_engine(op, ip, Live{lo, hi, res, cc, cf});
        return;
    }
    if (next == nullptr) [[unlikely]] {
        next = resolve_link(op->block, K, ip);
        if (next == nullptr) {
            leave_engine(op, ip, Live{lo, hi, res, cc, cf});
            return;
        }
    }
    engine_budget -= next->instruction_count;
    ++next->executions;
    const Op* first = next->ops.data();
    ZEMBO_MUSTTAIL return first->fn(first, lo, hi, res, cc, cf);
}

// The operation after a block's last instruction when that one does not jump.
inline void end_of_block(ZEMBO_OP_PARAMS) { ZEMBO_MUSTTAIL return follow_link<0>(op, lo, hi, res, cc, cf); }
