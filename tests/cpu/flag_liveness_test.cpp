// Which instructions of a block run without their flags: those whose flags a later one
// overwrites before anything reads them or the run can stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/engine/flag_liveness.h"

namespace {

// Two handlers told apart by their address alone.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-parameter"
ZEMBO_HANDLER void loud(ZEMBO_OP_PARAMS) {}
ZEMBO_HANDLER void quiet(ZEMBO_OP_PARAMS) {}
#pragma clang diagnostic pop

// One letter per instruction: S sets every flag and has a quiet form, s sets every flag
// without one, T leaves the flags alone, B is a barrier (reads, stores or may stop).
FlagEffect effect(char letter)
{
    switch (letter) {
    case 'S': return {FlagRole::sets_all, quiet};
    case 's': return {FlagRole::sets_all, nullptr};
    case 'T': return {FlagRole::transparent, nullptr};
    default: return {FlagRole::barrier, nullptr};
    }
}

// The block after the pass, as the letters with the quiet instructions as 'q'.
std::string quietened(const std::string& block)
{
    std::vector<Op> ops(block.size());
    std::vector<FlagEffect> effects;
    for (const char letter : block)
        effects.push_back(effect(letter));
    for (Op& op : ops)
        op.fn = loud;
    quieten_dead_flags(ops, effects);
    std::string result = block;
    for (std::size_t k = 0; k < ops.size(); ++k)
        if (ops[k].fn == quiet)
            result[k] = 'q';
    return result;
}

struct LivenessCase {
    const char* block;
    const char* expected;
};

class FlagLiveness : public testing::TestWithParam<LivenessCase> {};

TEST_P(FlagLiveness, QuietWhereALaterInstructionOverwritesTheFlagsFirst)
{
    EXPECT_EQ(quietened(GetParam().block), GetParam().expected) << GetParam().block;
}

INSTANTIATE_TEST_SUITE_P(Blocks, FlagLiveness,
                         testing::Values(LivenessCase{"S", "S"},           // the block's end reads everything
                                         LivenessCase{"SS", "qS"},         //
                                         LivenessCase{"STTS", "qTTS"},     // moves in between
                                         LivenessCase{"SBS", "SBS"},       // a read, a store or a stop
                                         LivenessCase{"SSB", "qSB"},       //
                                         LivenessCase{"SSSS", "qqqS"},     // a chain of them
                                         LivenessCase{"Ss", "qs"},         // the killer needs no quiet form
                                         LivenessCase{"sS", "sS"},         // nor has the first one
                                         LivenessCase{"STT", "STT"},       //
                                         LivenessCase{"BSTSBS", "BqTSBS"}  //
                                         ));

}  // namespace
