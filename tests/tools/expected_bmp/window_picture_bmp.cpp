// Writes the F2 screenshot that guests/window_picture.asm must produce: its palette and
// picture computed from the formulas in that guest.
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/bmp_layout.h"

namespace {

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
    const std::vector<std::uint8_t> file = bmp_layout::screenshot(guest_dac_entry, guest_pixel);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
