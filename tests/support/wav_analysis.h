// Reading a WAV file back and measuring what it sounds like: where the sound is, its
// pitch by counting zero crossings, its loudness. For the sound tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../support/fixture_files.h"

struct WavSound {
    std::uint32_t rate = 0;
    std::vector<std::int16_t> left, right;
};

inline std::uint32_t little_endian(const std::vector<std::uint8_t>& b, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | b[at + static_cast<std::size_t>(i)];
    return value;
}

// A 16-bit stereo PCM file with its 44-byte header; none when it is anything else.
inline std::optional<WavSound> read_wav(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> b = read_whole_file(path);
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || little_endian(b, 20, 2) != 1 ||
        little_endian(b, 22, 2) != 2 || little_endian(b, 34, 2) != 16 || std::string(b.begin() + 36, b.begin() + 40) != "data")
        return std::nullopt;
    const std::uint32_t data_bytes = little_endian(b, 40, 4);
    if (little_endian(b, 4, 4) != 36 + data_bytes || b.size() != 44 + data_bytes)
        return std::nullopt;
    WavSound sound;
    sound.rate = little_endian(b, 24, 4);
    for (std::size_t at = 44; at + 4 <= b.size(); at += 4) {
        sound.left.push_back(static_cast<std::int16_t>(little_endian(b, at, 2)));
        sound.right.push_back(static_cast<std::int16_t>(little_endian(b, at + 2, 2)));
    }
    return sound;
}

inline int peak(const std::vector<std::int16_t>& s)
{
    int most = 0;
    for (const std::int16_t x : s)
        most = std::max(most, std::abs(int{x}));
    return most;
}

// Where the signal swings through its middle: the samples at which it rises through
// +threshold having been below -threshold, or falls the other way (a hysteresis that
// ringing and noise near zero do not cross).
inline std::vector<std::size_t> swings(const std::vector<std::int16_t>& s, int threshold, std::size_t from = 0,
                                       std::size_t to = SIZE_MAX)
{
    std::vector<std::size_t> at;
    int side = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
        const int now = s[i] > threshold ? 1 : s[i] < -threshold ? -1 : 0;
        if (now != 0 && now != side) {
            if (side != 0)
                at.push_back(i);
            side = now;
        }
    }
    return at;
}

// The pitch in Hz over the swings between from and to: half a period between two.
inline double pitch_hz(const std::vector<std::int16_t>& s, std::uint32_t rate, std::size_t from, std::size_t to)
{
    const std::vector<std::size_t> at = swings(s, peak(s) / 5, from, to);
    if (at.size() < 3)
        return 0;
    return (at.size() - 1) / 2.0 * rate / static_cast<double>(at.back() - at.front());
}

// The first and the last swing of the whole signal: where a tone starts and stops,
// within half of its period.
struct Sounding {
    std::size_t first = 0, last = 0;
    double milliseconds(std::uint32_t rate) const { return (last - first) * 1000.0 / rate; }
};

inline std::optional<Sounding> sounding(const std::vector<std::int16_t>& s)
{
    const int threshold = peak(s) / 5;
    if (threshold == 0)
        return std::nullopt;
    std::size_t first = 0;
    while (std::abs(int{s[first]}) <= threshold)
        ++first;
    const std::vector<std::size_t> at = swings(s, threshold);
    if (at.empty())
        return std::nullopt;
    return Sounding{first, at.back()};
}

// The pitch in Hz of a tone rich in harmonics (a sampled instrument) by autocorrelation
// over `window` samples from `from`: the shortest lag between lowest_hz and highest_hz
// whose correlation comes within 10 % of the best (not one of its multiples), refined
// between samples by a parabola.
inline double autocorrelation_pitch_hz(const std::vector<std::int16_t>& s, std::uint32_t rate, std::size_t from,
                                       std::size_t window, double lowest_hz, double highest_hz)
{
    const auto shortest = static_cast<std::size_t>(rate / highest_hz);
    const auto longest = static_cast<std::size_t>(rate / lowest_hz);
    if (from + window + longest + 1 > s.size())
        return 0;
    std::vector<double> r(longest + 2, 0.0);
    for (std::size_t lag = shortest - 1; lag <= longest + 1; ++lag)
        for (std::size_t i = 0; i < window; ++i)
            r[lag] += static_cast<double>(s[from + i]) * s[from + i + lag];
    double best = 0;
    for (std::size_t lag = shortest; lag <= longest; ++lag)
        best = std::max(best, r[lag]);
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1])
            continue;
        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        const double shift = a - 2 * b + c != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
        return rate / (static_cast<double>(lag) + shift);
    }
    return 0;
}
