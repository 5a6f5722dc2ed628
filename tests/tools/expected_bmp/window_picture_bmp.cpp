// Writes the F2 screenshot that guests/window_picture.asm must produce: its palette and
// picture computed from the formulas in that guest, in the 65,078-byte BMP layout
// (14-byte file header, 40-byte information header, 256 x 4 colour bytes, rows bottom-up).
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr std::uint32_t PIXEL_OFFSET = 14 + 40 + 256 * 4;
constexpr std::uint32_t FILE_SIZE = PIXEL_OFFSET + WIDTH * HEIGHT;

void put16(std::vector<std::uint8_t>& out, std::uint32_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t at, std::uint32_t value)
{
    put16(out, at, static_cast<std::uint16_t>(value));
    put16(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// The guest's DAC entry i: red i AND 63, green i SHR 2, blue 3i AND 63 (6 bits each).
std::array<std::uint8_t, 3> guest_dac_entry(int i)
{
    return {static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>(i >> 2),
            static_cast<std::uint8_t>((3 * i) & 63)};
}

// The guest's pixel (x, y).
std::uint8_t guest_pixel(int x, int y) { return static_cast<std::uint8_t>((x + 3 * y) & 255); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }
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
        const auto [red, green, blue] = guest_dac_entry(i);
        const std::uint32_t at = 54 + 4 * static_cast<std::uint32_t>(i);
        file[at] = static_cast<std::uint8_t>(blue * 4);
        file[at + 1] = static_cast<std::uint8_t>(green * 4);
        file[at + 2] = static_cast<std::uint8_t>(red * 4);
    }
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            file[PIXEL_OFFSET + static_cast<std::uint32_t>((HEIGHT - 1 - y) * WIDTH + x)] =
                guest_pixel(x, y);

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
