// Decoded guest code: a block is a short run of instructions decoded once from guest
// memory into operations, each a handler with its operands already extracted. Handlers
// end with a guaranteed tail call to the next operation's handler, passing the live
// guest state as arguments, so that it stays in host registers from one instruction to
// the next and there is no central dispatch loop.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/engine/live_state.h"

#if defined(__clang__)
#define ZEMBO_MUSTTAIL [[clang::musttail]]
#else
#error "the run engine needs clang's guaranteed tail calls"
#endif

struct Op;
struct Block;

// Handlers take the guest state in eleven host registers and keep none of their own:
// clang's preserve_none convention, which chained tail calls need to pass that much.
#define ZEMBO_HANDLER __attribute__((preserve_none))

// The parameter list every handler has, its names, and the state a handler passes on.
#define ZEMBO_OP_PARAMS                                                                                       \
    const Op *op, std::uint64_t ax, std::uint64_t cx, std::uint64_t dx, std::uint64_t bx, std::uint64_t sp_bp, \
        std::uint64_t si, std::uint64_t di, std::uint64_t res, std::uint64_t cc, std::uint64_t cf
#define ZEMBO_PARAM_NAMES ax, cx, dx, bx, sp_bp, si, di, res, cc, cf
#define ZEMBO_LIVE_PARAMS Live{ZEMBO_PARAM_NAMES}
#define ZEMBO_LIVE_ARGS(s) (s).ax, (s).cx, (s).dx, (s).bx, (s).sp_bp, (s).si, (s).di, (s).res, (s).cc, (s).cf

using Handler = ZEMBO_HANDLER void (*)(ZEMBO_OP_PARAMS);

struct Op {
    Handler fn;
    // A block's last operations: the first operation of the block that follows (the
    // jump target for a jump, the fall-through for the end operation), or unlinked_op
    // until it is known.
    const Op* link;
    Block* block;
    // The block's runs to its end through this operation (a jump taken, the end
    // operation reached), not yet folded into the counts.
    std::uint64_t executions;
    std::uint16_t ip;       // where the instruction starts
    std::uint16_t next_ip;  // where the next one starts; a jump's fall-through
    std::uint8_t opcode;    // the value counted in opcode_counts
    std::uint8_t index;     // position in the block
    std::uint8_t reg;       // register operand: its number in the encoding (AL-BH for bytes)
    std::uint8_t rm;        // second register operand, the same way
    std::uint32_t disp;     // address displacement, or a jump's target
    std::uint32_t imm;      // immediate operand
    // With -x: the memory operand's segment and 32-bit address form, a second immediate.
    std::uint8_t seg;
    std::uint8_t base;       // register number, or NO_ADDRESS_REGISTER
    std::uint8_t index_reg;  // register number, or NO_ADDRESS_REGISTER
    std::uint8_t scale;
    std::uint32_t imm2;
};

constexpr std::uint8_t NO_ADDRESS_REGISTER = 0xFF;

// The last operation of every block is an end operation that follows its link to the
// following block (or leaves to the engine when none is known yet); a jump just before
// it follows its own link when taken and the end operation's when not.
struct Block {
    std::uint32_t linear;      // where the first instruction starts
    std::uint16_t cs, ip;
    std::uint32_t first_byte;  // the bytes decoded, for the code check: byte_count of them
    std::uint32_t byte_count;  // from CS:IP on, wrapping within CS like IP
    std::uint32_t instruction_count;  // real instructions, without the end operation
    bool retired = false;
    bool counted = true;  // false for a single step's block: its caller counts
    // A block that starts on a breakpoint or outside the guest's code under the runaway
    // detector: its first instruction's own handler, run when the checks let the run
    // through; breakpoint_first: the detector's check is followed by the breakpoint's.
    Handler first_handler = nullptr;
    bool breakpoint_first = false;
    std::vector<Op> ops;
    // Kept by the engine, so that a store into code finds the blocks it hits without
    // looking at the others: where the block sits in the list of live blocks, the
    // 4 KB pages its bytes lie in, and the operations of other blocks linked to it.
    std::size_t live_index = 0;
    std::vector<std::uint32_t> pages;
    std::vector<Op*> linked_from;
};
