/*
 * Turns the current picture into a complete BMP in memory, then writes it out through a replaced
 * file. The frame decides the format: one colour table for the whole picture gives 8-bit pixels,
 * otherwise each pixel carries its own colour. Header, colour table and rows are filled into one
 * zeroed buffer, so bytes that no step writes stay zero.
 */
#include "app/screenshot.h"

#include <cstring>

#include "cpu/x86/pc_interface.h"
#include "devices/ports.h"
#include "devices/vga/shown_picture.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"
#include "host/file_replace.h"

namespace {

constexpr std::uint32_t HEADER_BYTES = 54;
constexpr std::uint32_t COLOUR_TABLE_BYTES = 256 * 4;

// Stores the low byte first whatever the host's byte order: 65078 (0xFE36) in four bytes becomes
// 36 FE 00 00.
void put_le(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int n = 0; n < bytes; ++n)
        at[n] = static_cast<std::uint8_t>(value >> (8 * n));
}

// Rows of a BMP are padded to whole doublewords.
std::uint32_t row_bytes(int width, int bits) { return (static_cast<std::uint32_t>(width) * bits / 8 + 3) & ~3u; }

// The 14-byte file header and the 40-byte information header of an uncompressed,
// bottom-up bitmap: 8 bits with a full colour table, or 24 bits.
void put_headers(std::uint8_t* file, int width, int height, int bits)
{
    struct Field {
        std::uint32_t offset;
        int bytes;
        std::uint32_t value;
    };
    const std::uint32_t table = bits == 8 ? COLOUR_TABLE_BYTES : 0;
    const std::uint32_t pixels = row_bytes(width, bits) * static_cast<std::uint32_t>(height);
    const std::uint32_t colours = bits == 8 ? 256 : 0;
    const Field fields[] = {
        {0, 2, 0x4D42},  // "BM"
        {2, 4, HEADER_BYTES + table + pixels},
        {10, 4, HEADER_BYTES + table},
        {14, 4, 40},
        {18, 4, static_cast<std::uint32_t>(width)},
        {22, 4, static_cast<std::uint32_t>(height)},
        {26, 2, 1},
        {28, 2, static_cast<std::uint32_t>(bits)},
        {34, 4, pixels},
        {46, 4, colours},
        {50, 4, colours},
    };
    // Header fields missing from the list are not written, so the caller must pass a zeroed
    // buffer.
    for (const Field& field : fields)
        put_le(file + field.offset, field.value, field.bytes);
}

// Writes three bytes, blue first as BMP wants. DAC levels run from 0 to 63, so multiplying by 4
// fits a byte and full intensity becomes 252. In the colour table the fourth byte of an entry is
// left as it was.
void put_colour(std::uint8_t* at, DacColour colour)
{
    at[0] = static_cast<std::uint8_t>(colour.blue * 4);
    at[1] = static_cast<std::uint8_t>(colour.green * 4);
    at[2] = static_cast<std::uint8_t>(colour.red * 4);
}

// Without -x: read back through the DAC ports, setting the read index for every entry;
// the DAC is left in read mode past entry 255.
void put_colour_table_from_ports(std::uint8_t* table)
{
    for (int entry = 0; entry < 256; ++entry) {
        io_write_byte(0x3C7, static_cast<std::uint8_t>(entry));
        // The data port hands out red, green and blue in turn, so the order of these three reads
        // matters.
        const std::uint8_t red = io_read_byte(0x3C9);
        const std::uint8_t green = io_read_byte(0x3C9);
        const std::uint8_t blue = io_read_byte(0x3C9);
        put_colour(table + 4 * entry, {red, green, blue});
    }
}

}  // namespace

std::vector<std::uint8_t> build_screenshot()
{
    // Must come before the frame is taken, so that the picture includes what the guest has done up
    // to now.
    if (pc_board != nullptr)
        pc_board->bring_vga_up_to_date();
    const VgaFrame frame = picture_for_file();
    const int bits = frame.one_table() ? 8 : 24;
    // The stride includes the padding: a 24-bit row 321 pixels wide has 963 bytes and takes 964.
    const std::uint32_t stride = row_bytes(frame.width, bits);
    const std::uint32_t pixel_offset = HEADER_BYTES + (bits == 8 ? COLOUR_TABLE_BYTES : 0);
    std::vector<std::uint8_t> file(pixel_offset + stride * static_cast<std::uint32_t>(frame.height), 0);
    put_headers(file.data(), frame.width, frame.height, bits);
    if (bits == 8) {
        if (pc_vga == nullptr) {
            put_colour_table_from_ports(file.data() + HEADER_BYTES);
        } else {
            // With one table for the whole picture, row 0's table serves every row.
            const DacTable& table = frame.table_of_row(0);
            for (int entry = 0; entry < 256; ++entry)
                put_colour(file.data() + HEADER_BYTES + 4 * entry, table[static_cast<std::size_t>(entry)]);
        }
    }
    for (int y = 0; y < frame.height; ++y) {
        // The file stores the bottom row first: in a picture 200 rows high, y = 0 goes to stored
        // row 199.
        std::uint8_t* row = file.data() + pixel_offset + static_cast<std::uint32_t>(frame.height - 1 - y) * stride;
        if (bits == 8) {
            std::memcpy(row, frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width),
                        static_cast<std::size_t>(frame.width));
            continue;
        }
        for (int x = 0; x < frame.width; ++x)
            put_colour(row + 3 * x, frame.colour_at(x, y));
    }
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
