/*
 * Streams stereo frames into a temporary WAV file whose header starts with a data size of zero.
 * Taking frames appends them and counts them; finishing goes back to write the header again with
 * the real count, then renames the file into place. A sink destroyed before finishing deletes its
 * temporary file.
 */
#include "host/wav_file.h"

#include <algorithm>
#include <array>
#include <bit>

#include "host/file_replace.h"

namespace {

constexpr std::uint16_t CHANNELS = 2;
constexpr std::uint16_t BITS = 16;
constexpr std::uint32_t FRAME_BYTES = CHANNELS * BITS / 8;
constexpr std::uint32_t HEADER_BYTES = 44;
// A RIFF chunk holds at most 4 GB: a longer run's file stops there.
constexpr std::uint64_t MOST_FRAMES = (UINT32_MAX - HEADER_BYTES) / FRAME_BYTES;

// Stores the low byte first, as RIFF requires on any host, and moves the caller's pointer on.
void put_u16(std::uint8_t*& at, std::uint16_t value)
{
    *at++ = static_cast<std::uint8_t>(value);
    *at++ = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::uint8_t*& at, std::uint32_t value)
{
    put_u16(at, static_cast<std::uint16_t>(value));
    put_u16(at, static_cast<std::uint16_t>(value >> 16));
}

void put_text(std::uint8_t*& at, const char* text)
{
    for (; *text != '\0'; ++text)
        *at++ = static_cast<std::uint8_t>(*text);
}

void write_header(std::FILE* file, std::uint64_t frames)
{
    // The cast loses nothing: MOST_FRAMES is 1073741812, which makes 4294967248 bytes.
    const auto data_bytes = static_cast<std::uint32_t>(frames * FRAME_BYTES);
    std::array<std::uint8_t, HEADER_BYTES> header{};
    std::uint8_t* at = header.data();
    put_text(at, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 plus the data.
    put_u32(at, HEADER_BYTES - 8 + data_bytes);
    put_text(at, "WAVEfmt ");
    put_u32(at, 16);
    put_u16(at, 1);  // PCM
    put_u16(at, CHANNELS);
    put_u32(at, SAMPLE_RATE);
    put_u32(at, SAMPLE_RATE * FRAME_BYTES);
    put_u16(at, static_cast<std::uint16_t>(FRAME_BYTES));
    put_u16(at, BITS);
    put_text(at, "data");
    put_u32(at, data_bytes);
    std::fwrite(header.data(), 1, header.size(), file);
}

}  // namespace

WavFileSink::WavFileSink(std::string path) : path_(std::move(path))
{
    file_ = std::fopen(temporary_path_for(path_).c_str(), "wb");
    if (file_ != nullptr)
        write_header(file_, 0);
}

WavFileSink::~WavFileSink()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        std::remove(temporary_path_for(path_).c_str());
    }
}

void WavFileSink::take(const StereoFrame* frames, std::size_t n)
{
    if (file_ == nullptr)
        return;
    // The count never passes MOST_FRAMES, so the subtraction cannot wrap; at the limit n becomes
    // 0.
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, MOST_FRAMES - frames_));
    frames_ += n;
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(sizeof(StereoFrame) == FRAME_BYTES);
        std::fwrite(frames, FRAME_BYTES, n, file_);  // the frames are the file's bytes already
        return;
    }
    // A big-endian host swaps through this 4096-byte buffer: 2500 frames go out as 1024, 1024 and
    // 452.
    std::array<std::uint8_t, 1024 * FRAME_BYTES> bytes;
    for (std::size_t done = 0; done < n;) {
        const std::size_t count = std::min<std::size_t>(n - done, 1024);
        std::uint8_t* at = bytes.data();
        for (std::size_t i = 0; i < count; ++i) {
            put_u16(at, static_cast<std::uint16_t>(frames[done + i].left));
            put_u16(at, static_cast<std::uint16_t>(frames[done + i].right));
        }
        std::fwrite(bytes.data(), FRAME_BYTES, count, file_);
        done += count;
    }
}

void WavFileSink::finish()
{
    if (file_ == nullptr)
        return;
    std::rewind(file_);
    // Both headers are 44 bytes, so this one replaces the first without touching the samples.
    write_header(file_, frames_);
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // Makes a second call, later frames and the destructor do nothing.
    file_ = nullptr;
    const std::string temporary = temporary_path_for(path_);
    if (!written || !closed || std::rename(temporary.c_str(), path_.c_str()) != 0)
        std::remove(temporary.c_str());
}
