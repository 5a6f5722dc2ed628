// The batch run's WAV file: streamed frames, the header's sizes given at the end, and
// nothing left behind by a run that does not finish.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/file_replace.h"
#include "host/wav_file.h"
#include "tests/support/wav_analysis.h"

namespace {

TEST(WavFile, FramesStreamedThenFinishedReadBack)
{
    ScratchFolder folder;
    const std::string path = folder.file("run.wav");
    {
        WavFileSink wav(path);
        const StereoFrame first[] = {{1, -1}, {32767, -32768}};
        const StereoFrame second[] = {{-5, 7}};
        wav.take(first, 2);
        EXPECT_FALSE(std::filesystem::exists(path));  // not before the end
        wav.take(second, 1);
        wav.finish();
    }
    const std::optional<WavSound> sound = read_wav(path);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->rate, 48000u);
    EXPECT_EQ(sound->left, (std::vector<std::int16_t>{1, 32767, -5}));
    EXPECT_EQ(sound->right, (std::vector<std::int16_t>{-1, -32768, 7}));
    EXPECT_FALSE(std::filesystem::exists(temporary_path_for(path)));
}

TEST(WavFile, AnUnfinishedFileLeavesTheOldOneAndNoTemporary)
{
    ScratchFolder folder;
    const std::string path = folder.file("run.wav");
    write_whole_file(path, {'o', 'l', 'd'});
    {
        WavFileSink wav(path);
        const StereoFrame frame[] = {{1, 1}};
        wav.take(frame, 1);
    }
    EXPECT_EQ(read_whole_file(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(temporary_path_for(path)));
}

}  // namespace
