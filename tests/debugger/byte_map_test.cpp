// The byte map of -x -m (NAME.map), end to end on a guest with each kind of byte once.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/session_checks.h"

namespace {

TEST(ByteMap, EachByteShowsWhatTheRunDidToIt)
{
    ScratchFolder folder;
    copy_guest(folder, "pc_byte_map");
    const ProcessRun run = run_zembo(folder, {"pc_byte_map", "-x", "-m", "-b", "1000"}, "");
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<std::uint8_t> map = read_whole_file(folder.path / "pc_byte_map.map");
    // 0100 the opcode of MOV AL,[table] read by MOV AH,[start]: "+"; 0110 the operand of
    // MOV CL written before it runs: "*"; 0124 the NOP behind the taken JE: "."; then
    // table read, result written, counter read and written, the byte read through SI and
    // the word the x87 loaded through BX, three bytes untouched.
    EXPECT_EQ(std::string(map.begin(), map.end()), golden_text("pc_byte_map.map"));
}

// After going back the map is the one of the run that led to the present machine, as a
// batch of that many instructions writes it; going forward again marks the bytes again.
TEST(ByteMap, IsThePresentsAfterGoingBack)
{
    struct Travel {
        const char* input;
        const char* batch;
    };
    for (const Travel& travel : {Travel{"c\n5\ncb\n3\nq\n", "2"}, Travel{"c\n5\ncb\n3\nc\n4\nq\n", "6"},
                                 Travel{"c\nA\ncb\n9\nq\n", "1"}}) {
        SCOPED_TRACE(travel.input);
        const auto map = [](const std::vector<std::string>& arguments, const std::string& input) {
            ScratchFolder folder;
            copy_guest(folder, "pc_byte_map");
            run_zembo(folder, arguments, input);
            return read_whole_file(folder.path / "pc_byte_map.map");
        };
        const std::vector<std::uint8_t> back = map({"pc_byte_map", "-x", "-m"}, std::string("\n") + travel.input);
        EXPECT_FALSE(back.empty());
        EXPECT_EQ(back, map({"pc_byte_map", "-x", "-m", "-b", travel.batch}, ""));
    }
}

TEST(ByteMap, OnlyWithTheOptionAndTheWholePc)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"pc_byte_map", "-x", "-b", "1000"}, {"pc_byte_map", "-m", "-b", "1000"}}) {
        ScratchFolder folder;
        copy_guest(folder, "pc_byte_map");
        run_zembo(folder, arguments, "");
        EXPECT_FALSE(std::filesystem::exists(folder.path / "pc_byte_map.map")) << arguments[1];
    }
}

}  // namespace
