// Flags that nobody reads: within a block, an instruction whose flags a later one
// overwrites before anything can read them, or see them, runs in a quiet form that
// computes its result alone. Intros chain ADDs and SUBs whose flags only the last CMP or
// DEC before a jump leaves for the jump, so most arithmetic runs quiet.
//
// Decoders say what each instruction does with the flags through handler_for; the
// block's decoder then walks the block backwards. Anything not described is a barrier:
// it may read the flags, store into memory (a watch or a store into code stops the run
// right after it, where the flags must be exact) or stop the run.
//
// The same descriptions let that last CMP or DEC run as one handler with the jump whose
// flags it sets (fuse_closing_jump).
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "cpu/engine/decoded_block.h"
#include "cpu/subset/flag_rules.h"
#include "cpu/engine/op_handlers.h"

enum class FlagRole : std::uint8_t {
    barrier,      // reads the flags, stores, may stop the run, or is not described
    sets_all,     // writes every lazy flag word without reading one, and cannot stop
    transparent,  // neither reads nor writes the flags, cannot stop and does not store
};

using JumpFusions = std::array<Handler, 16>;

struct FlagEffect {
    FlagRole role = FlagRole::barrier;
    Handler quiet = nullptr;  // the same instruction without its flags, if it has one
    // The instruction and a conditional jump right after it as one handler, by the
    // jump's condition, if it has them.
    const JumpFusions* with_jump = nullptr;
    std::uint8_t jump_condition = 0;  // a conditional jump's condition plus one, else 0
};

// An operand form that may stop the run when it is located (an offset past the segment's
// end) says so with `may_stop`; the forms of the subset never do.
template <class Form>
constexpr bool form_may_stop()
{
    if constexpr (requires { Form::may_stop; })
        return Form::may_stop;
    else
        return false;
}

// What the instruction decoded last does with the flags; the block's decoder clears it
// before each instruction, so that a decoder that says nothing leaves a barrier.
inline FlagEffect decoded_flag_effect{};

// An instruction type describes itself with `flag_role` and, when it has a quiet form,
// `Quiet` (void for none).
template <class Instruction>
constexpr Handler quiet_handler_of()
{
    if constexpr (requires { typename Instruction::Quiet; }) {
        if constexpr (!std::is_void_v<typename Instruction::Quiet>)
            return &op_fn<typename Instruction::Quiet>;
    }
    return nullptr;
}

// A compare or a step of a register, then a conditional jump on its flags: the block's
// end comes straight after the instruction, without the jump's own dispatch. An
// instruction that can be fused names the flag rules its jump reads as `JumpFlags`.
template <class Instruction, class Flags, Cond C>
ZEMBO_HANDLER void then_jump_if(ZEMBO_OP_PARAMS)
{
    Live s = ZEMBO_LIVE_PARAMS;
    Instruction::execute(*op, s);
    ZEMBO_MUSTTAIL return follow_jump_if<Condition<C, Flags>>(op + 1, ZEMBO_LIVE_ARGS(s));
}

template <class Instruction, class Flags, std::size_t... C>
constexpr JumpFusions jump_fusions(std::index_sequence<C...>)
{
    return {&then_jump_if<Instruction, Flags, static_cast<Cond>(C)>...};
}

template <class Instruction>
inline constexpr JumpFusions jump_fusions_of =
    jump_fusions<Instruction, typename Instruction::JumpFlags>(std::make_index_sequence<16>{});

template <class Instruction>
constexpr const JumpFusions* jump_fusions_for()
{
    if constexpr (requires { typename Instruction::JumpFlags; }) {
        if constexpr (!std::is_void_v<typename Instruction::JumpFlags>)
            return &jump_fusions_of<Instruction>;
    }
    return nullptr;
}

template <class Instruction>
constexpr FlagEffect flag_effect_of()
{
    FlagEffect effect{};
    if constexpr (requires { Instruction::flag_role; })
        effect = {Instruction::flag_role, quiet_handler_of<Instruction>()};
    effect.with_jump = jump_fusions_for<Instruction>();
    return effect;
}

// What a conditional jump's decoder notes.
constexpr FlagEffect conditional_jump_effect(Cond c)
{
    FlagEffect effect{};
    effect.jump_condition = static_cast<std::uint8_t>(static_cast<unsigned>(c) + 1);
    return effect;
}

// The handler of an instruction, with what it does with the flags noted for the block.
template <class Instruction>
Handler handler_for()
{
    decoded_flag_effect = flag_effect_of<Instruction>();
    return &op_fn<Instruction>;
}

// Turns the instructions of a block whose flags are dead into their quiet forms. The
// block's end is a barrier: the next block may read anything.
inline void quieten_dead_flags(std::vector<Op>& ops, const std::vector<FlagEffect>& effects)
{
    bool overwritten = false;  // by a later instruction, before anything reads them
    for (std::size_t k = effects.size(); k-- > 0;) {
        const FlagEffect& e = effects[k];
        if (overwritten && e.quiet != nullptr)
            ops[k].fn = e.quiet;
        if (e.role == FlagRole::sets_all)
            overwritten = true;
        else if (e.role == FlagRole::barrier)
            overwritten = false;
    }
}

// A block that closes with a conditional jump right after an instruction that fuses
// with it runs the two as one handler. The jump keeps its operation: the fused handler
// follows its link, and the block's counts and listing see both instructions.
inline void fuse_closing_jump(std::vector<Op>& ops, const std::vector<FlagEffect>& effects)
{
    const std::size_t n = effects.size();
    if (n < 2 || effects[n - 1].jump_condition == 0 || effects[n - 2].with_jump == nullptr)
        return;
    ops[n - 2].fn = (*effects[n - 2].with_jump)[effects[n - 1].jump_condition - 1u];
}
