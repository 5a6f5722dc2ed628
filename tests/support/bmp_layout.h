// The 65,078-byte BMP that F2 writes, laid out here independently of the program's writer:
// 14-byte file header, 40-byte information header, 256 x 4 colour bytes (6-bit DAC
// components times 4), rows bottom-up.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace bmp_layout {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr std::uint32_t PIXEL_OFFSET = 14 + 40 + 256 * 4;
constexpr std::uint32_t FILE_SIZE = PIXEL_OFFSET + WIDTH * HEIGHT;

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t at, std::uint32_t value)
{
    put16(out, at, static_cast<std::uint16_t>(value));
    put16(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// dac(i) gives entry i's red, green, blue (6 bits each); pixel(x, y) the colour index.
inline std::vector<std::uint8_t> screenshot(const std::function<std::array<std::uint8_t, 3>(int)>& dac,
                                            const std::function<std::uint8_t(int, int)>& pixel)
{
    std::vector<std::uint8_t> file(FILE_SIZE, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, FILE_SIZE);
    put32(file, 10, PIXEL_OFFSET);
    put32(file, 14, 40);
    put32(file, 18, WIDTH);
    put32(file, 22, HEIGHT);
    put16(file, 26, 1);
    put16(file, 28, 8);
    put32(file, 34, WIDTH * HEIGHT);
    put32(file, 46, 256);
    put32(file, 50, 256);
    for (int i = 0; i < 256; ++i) {
        const auto [red, green, blue] = dac(i);
        const std::uint32_t at = 54 + 4 * static_cast<std::uint32_t>(i);
        file[at] = static_cast<std::uint8_t>(blue * 4);
        file[at + 1] = static_cast<std::uint8_t>(green * 4);
        file[at + 2] = static_cast<std::uint8_t>(red * 4);
    }
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            file[PIXEL_OFFSET + static_cast<std::uint32_t>((HEIGHT - 1 - y) * WIDTH + x)] = pixel(x, y);
    return file;
}

}  // namespace bmp_layout
