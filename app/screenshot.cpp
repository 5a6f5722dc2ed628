#include "app/screenshot.h"

#include <cstring>

#include "host/file_replace.h"
#include "devices/ports.h"
#include "devices/vga_adapter.h"

namespace {

constexpr std::uint32_t HEADER_BYTES = 54;
constexpr std::uint32_t COLOUR_TABLE_BYTES = 256 * 4;
constexpr std::uint32_t PIXEL_OFFSET = HEADER_BYTES + COLOUR_TABLE_BYTES;
constexpr std::uint32_t PIXEL_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

void put_le(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int n = 0; n < bytes; ++n)
        at[n] = static_cast<std::uint8_t>(value >> (8 * n));
}

// The 14-byte file header and the 40-byte information header of an uncompressed,
// bottom-up, 8-bit 320 x 200 bitmap with a full colour table.
void put_headers(std::uint8_t* file)
{
    struct Field {
        std::uint32_t offset;
        int bytes;
        std::uint32_t value;
    };
    constexpr Field fields[] = {
        {0, 2, 0x4D42},  // "BM"
        {2, 4, SCREENSHOT_FILE_SIZE},
        {10, 4, PIXEL_OFFSET},
        {14, 4, 40},
        {18, 4, SCREEN_WIDTH},
        {22, 4, SCREEN_HEIGHT},
        {26, 2, 1},
        {28, 2, 8},
        {34, 4, PIXEL_BYTES},
        {46, 4, 256},
        {50, 4, 256},
    };
    for (const Field& field : fields)
        put_le(file + field.offset, field.value, field.bytes);
}

// Read back through the DAC ports, setting the read index for every entry; the DAC is
// left in read mode past entry 255.
void put_colour_table(std::uint8_t* table)
{
    for (int entry = 0; entry < 256; ++entry) {
        io_write_byte(0x3C7, static_cast<std::uint8_t>(entry));
        const std::uint8_t red = io_read_byte(0x3C9);
        const std::uint8_t green = io_read_byte(0x3C9);
        const std::uint8_t blue = io_read_byte(0x3C9);
        std::uint8_t* colour = table + 4 * entry;
        colour[0] = static_cast<std::uint8_t>(blue * 4);
        colour[1] = static_cast<std::uint8_t>(green * 4);
        colour[2] = static_cast<std::uint8_t>(red * 4);
        colour[3] = 0;
    }
}

void put_pixels(std::uint8_t* pixels)
{
    for (int row = 0; row < SCREEN_HEIGHT; ++row)
        std::memcpy(pixels + (SCREEN_HEIGHT - 1 - row) * SCREEN_WIDTH, vga_window + row * SCREEN_WIDTH,
                    SCREEN_WIDTH);
}

}  // namespace

std::vector<std::uint8_t> build_screenshot()
{
    std::vector<std::uint8_t> file(SCREENSHOT_FILE_SIZE, 0);
    put_headers(file.data());
    put_colour_table(file.data() + HEADER_BYTES);
    put_pixels(file.data() + PIXEL_OFFSET);
    return file;
}

void write_screenshot(const std::string& path)
{
    // The DAC is read only once the file is open.
    replace_file(path, [](std::FILE* file) {
        const std::vector<std::uint8_t> bytes = build_screenshot();
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    });
}
