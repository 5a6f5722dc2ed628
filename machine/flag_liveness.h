// Flags that nobody reads: within a block, an instruction whose flags a later one
// overwrites before anything can read them, or see them, runs in a quiet form that
// computes its result alone. Intros chain ADDs and SUBs whose flags only the last CMP or
// DEC before a jump leaves for the jump, so most arithmetic runs quiet.
//
// Decoders say what each instruction does with the flags through handler_for; the
// block's decoder then walks the block backwards. Anything not described is a barrier:
// it may read the flags, store into memory (a watch or a store into code stops the run
// right after it, where the flags must be exact) or stop the run.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "machine/decoded_block.h"
#include "machine/op_handlers.h"

enum class FlagRole : std::uint8_t {
    barrier,      // reads the flags, stores, may stop the run, or is not described
    sets_all,     // writes every lazy flag word without reading one, and cannot stop
    transparent,  // neither reads nor writes the flags, cannot stop and does not store
};

struct FlagEffect {
    FlagRole role = FlagRole::barrier;
    Handler quiet = nullptr;  // the same instruction without its flags, if it has one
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

template <class Instruction>
constexpr FlagEffect flag_effect_of()
{
    if constexpr (requires { Instruction::flag_role; })
        return {Instruction::flag_role, quiet_handler_of<Instruction>()};
    else
        return {};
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
