// Whole guests' sound as a batch run writes it (-x -b K -c N): NAME.wav read back and
// measured. 1000 instructions a guest millisecond, 400 ms of guest time: the HLT guests
// end themselves at their 400th 1 ms tick, pc_ticks spins through the 400,000.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/wav_analysis.h"
#include "tests/support/zembo_process.h"

namespace {

const std::string RUN_INSTRUCTIONS = "400000";
constexpr double RUN_FRAMES = 19200;  // 0.4 s of guest time
constexpr double ONE_MS_OF_FRAMES = 48;

struct BatchSound {
    ProcessRun session;
    std::optional<WavSound> wav;
    std::vector<std::uint8_t> bytes;
};

BatchSound batch_sound(const std::string& guest, std::vector<std::string> extra = {})
{
    ScratchFolder folder;
    copy_guest(folder, guest);
    std::vector<std::string> arguments = {guest + ".com", "-x", "-b", RUN_INSTRUCTIONS, "-c", "1000"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    BatchSound result;
    result.session = run_zembo(folder, arguments, "");
    const std::filesystem::path wav = folder.path / (guest + ".wav");
    if (std::filesystem::exists(wav)) {
        result.wav = read_wav(wav);
        result.bytes = read_whole_file(wav);
    }
    return result;
}

struct ToneCase {
    const char* guest;
    double hz;
    double milliseconds = 250.0;
};

class GuestTone : public testing::TestWithParam<ToneCase> {};

// The guests sound for 250 ms, counted on a 1 ms timer, then switch their sound off; the
// Sound Blaster's plays two DMA blocks of 99 ms, the second started by the first's IRQ 7.
TEST_P(GuestTone, HasItsPitchAndLength)
{
    const BatchSound run = batch_sound(GetParam().guest);
    ASSERT_EQ(run.session.exit_status, 0) << run.session.output;
    ASSERT_TRUE(run.wav);
    const WavSound& wav = *run.wav;
    EXPECT_EQ(wav.rate, 48000u);
    EXPECT_NEAR(static_cast<double>(wav.left.size()), RUN_FRAMES, ONE_MS_OF_FRAMES);
    EXPECT_EQ(wav.right.size(), wav.left.size());
    const std::optional<Sounding> tone = sounding(wav.left);
    ASSERT_TRUE(tone);
    const double half_period_ms = 500.0 / GetParam().hz;
    EXPECT_NEAR(tone->milliseconds(wav.rate), GetParam().milliseconds, half_period_ms + 1.0);
    // Both sides (the OPL3 gives the right one a sample after the left).
    for (const std::vector<std::int16_t>* side : {&wav.left, &wav.right}) {
        EXPECT_NEAR(pitch_hz(*side, wav.rate, tone->first, tone->last), GetParam().hz, GetParam().hz * 0.002);
        EXPECT_GT(peak(*side), 3000);
    }
    // After the tone, silence: nothing swings there any more.
    EXPECT_TRUE(swings(wav.left, peak(wav.left) / 5, tone->last + 1).empty());
}

INSTANTIATE_TEST_SUITE_P(Guests, GuestTone,
                         testing::Values(ToneCase{"pc_speaker_tone", 1193182.0 / 2712},    // channel 2, mode 3
                                         ToneCase{"pc_speaker_tone_1k", 1193182.0 / 1193},
                                         ToneCase{"pc_speaker_toggle", 500.0},             // bit 1 flipped each ms
                                         ToneCase{"pc_adlib_note", 440.0},                 // F-number 244h, block 4
                                         ToneCase{"pc_blaster_dma", 1e6 / 45 / 50, 198.0}),  // time constant D3h
                         [](const testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.guest); });

// A4 on the General MIDI piano, after the MPU-401 answered its reset and UART mode: the
// SoundFont's sample at 440 Hz, within 1 % (a wrong note is 6 % away).
TEST(GuestSound, AMidiNoteOnA4SoundsAt440Hz)
{
    const BatchSound run = batch_sound("pc_midi_note");
    ASSERT_TRUE(run.wav);
    const std::optional<Sounding> note = sounding(run.wav->left);
    ASSERT_TRUE(note);
    for (const std::vector<std::int16_t>* side : {&run.wav->left, &run.wav->right})
        EXPECT_NEAR(autocorrelation_pitch_hz(*side, 48000, note->first + 2400, 4800, 100, 2000), 440.0, 4.4);
    EXPECT_NE(run.session.output.find("Son : General MIDI (MPU-401)\n"), std::string::npos);
}

TEST(GuestSound, ASoundFontThatCannotBeReadLeavesMidiSilentAndSaysWhy)
{
    const BatchSound run = batch_sound("pc_midi_note", {"-sf", "missing.sf2"});
    ASSERT_TRUE(run.wav);
    EXPECT_EQ(peak(run.wav->left), 0);
    EXPECT_NE(run.session.output.find("General MIDI muet : SoundFont illisible : missing.sf2\n"), std::string::npos);
}

TEST(GuestSound, TheEndReportNamesTheDevicesUsed)
{
    EXPECT_NE(batch_sound("pc_speaker_tone").session.output.find("Son : haut-parleur\n"), std::string::npos);
    EXPECT_NE(batch_sound("pc_adlib_note").session.output.find("Son : AdLib (OPL3)\n"), std::string::npos);
    EXPECT_NE(batch_sound("pc_blaster_dma").session.output.find("Son : Sound Blaster\n"), std::string::npos);
    EXPECT_EQ(batch_sound("pc_ticks").session.output.find("Son :"), std::string::npos);
}

TEST(GuestSound, ASilentGuestGivesSilenceAsLongAsTheRun)
{
    const BatchSound run = batch_sound("pc_ticks");
    ASSERT_TRUE(run.wav);
    EXPECT_NEAR(static_cast<double>(run.wav->left.size()), RUN_FRAMES, ONE_MS_OF_FRAMES);
    EXPECT_EQ(peak(run.wav->left), 0);
    EXPECT_EQ(peak(run.wav->right), 0);
}

TEST(GuestSound, TwoBatchRunsWriteTheSameWav)
{
    for (const char* guest : {"pc_adlib_note", "pc_speaker_tone", "pc_blaster_dma", "pc_midi_note"}) {
        SCOPED_TRACE(guest);
        const BatchSound first = batch_sound(guest);
        const BatchSound second = batch_sound(guest);
        ASSERT_FALSE(first.bytes.empty());
        EXPECT_EQ(first.bytes, second.bytes);
    }
}

TEST(GuestSound, SilenceOptionAndTheSubsetMachineWriteNoWav)
{
    for (const char* option : {"-s", "/s", "-silence", "-SILENCE"}) {
        SCOPED_TRACE(option);
        const BatchSound run = batch_sound("pc_speaker_tone", {option});
        EXPECT_EQ(run.session.exit_status, 0);
        EXPECT_FALSE(run.wav);
        EXPECT_TRUE(run.bytes.empty());
    }
    ScratchFolder folder;
    copy_guest(folder, "e2e_loop");
    EXPECT_EQ(run_zembo(folder, {"e2e_loop.com", "-b", "1000"}, "").exit_status, 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "e2e_loop.wav"));
}

}  // namespace
