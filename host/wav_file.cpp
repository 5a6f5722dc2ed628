#include "host/wav_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::uint16_t CHANNELS = 2;
constexpr std::uint16_t BITS = 16;
constexpr std::uint32_t FRAME_BYTES = CHANNELS * BITS / 8;

void put_u16(std::FILE* file, std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

void put_u32(std::FILE* file, std::uint32_t value)
{
    put_u16(file, static_cast<std::uint16_t>(value));
    put_u16(file, static_cast<std::uint16_t>(value >> 16));
}

void put_frames(std::FILE* file, const StereoFrame* frames, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        put_u16(file, static_cast<std::uint16_t>(frames[i].left));
        put_u16(file, static_cast<std::uint16_t>(frames[i].right));
    }
}

}  // namespace

void write_wav(std::FILE* file, const SoundRecording& recording)
{
    // A RIFF chunk holds at most 4 GB: a longer run's file stops there.
    constexpr std::uint64_t MOST_FRAMES = (UINT32_MAX - 36) / FRAME_BYTES;
    const std::uint64_t frames = std::min(recording.frame_count(), MOST_FRAMES);
    const auto data_bytes = static_cast<std::uint32_t>(frames * FRAME_BYTES);
    std::fwrite("RIFF", 1, 4, file);
    put_u32(file, 36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put_u32(file, 16);
    put_u16(file, 1);  // PCM
    put_u16(file, CHANNELS);
    put_u32(file, SAMPLE_RATE);
    put_u32(file, SAMPLE_RATE * FRAME_BYTES);
    put_u16(file, static_cast<std::uint16_t>(FRAME_BYTES));
    put_u16(file, BITS);
    std::fwrite("data", 1, 4, file);
    put_u32(file, data_bytes);
    std::uint64_t left = frames;
    const std::array<StereoFrame, 1024> silence{};
    for (std::uint64_t n = std::min(left, recording.leading_silence()); n > 0;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, silence.size()));
        put_frames(file, silence.data(), chunk);
        n -= chunk;
        left -= chunk;
    }
    put_frames(file, recording.frames().data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, recording.frames().size())));
}
