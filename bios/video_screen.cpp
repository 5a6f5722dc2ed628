/*
 * Draws and reads character cells and pixels in the VGA's memory, where the four planes are
 * interleaved: the byte of a plane is at offset * 4 + plane. Text cells go straight to planes 0
 * and 1; in graphics modes a cell is drawn as a glyph, pixel by pixel. place_of finds a pixel's
 * byte and bits for put_pixel and get_pixel, and scroll is built from these cell and pixel calls.
 * Writes end in store, which keeps the guest's copy of the linear window in step.
 */
#include "bios/video_screen.h"

#include "bios/bios_data_area.h"
#include "devices/guest_bytes.h"
#include "devices/vga/vga.h"

namespace {

constexpr std::uint32_t FONT_VECTOR = 0x43 * 4;
constexpr std::uint32_t CGA_ODD_ROWS = 0x2000;

struct PixelPlace {
    std::uint32_t offset;  // plane offset
    unsigned plane;        // CGA: the byte's plane; else unused
    unsigned shift;        // of the pixel's bits in the byte
};

}  // namespace

int VideoScreen::character_height() const
{
    // The height is read from guest memory and may be 0, which would draw empty glyphs all on the
    // same line; 8 stands in for it.
    return memory_[bda::CHARACTER_HEIGHT] != 0 ? memory_[bda::CHARACTER_HEIGHT] : 8;
}

std::uint32_t VideoScreen::text_offset(int page, int column, int row) const
{
    // page_size is in bytes and a cell has two, character and attribute, so a page is half as many
    // offsets. With a page_size of 4096 and 80 columns, page 1, row 1 starts at 2048 + 80 = 2128.
    const std::uint32_t page_start = static_cast<std::uint32_t>(page) * mode_.page_size / 2;
    return (page_start + static_cast<std::uint32_t>(row * mode_.columns + column)) & 0xFFFF;
}

// index: in the interleaved planes (offset * 4 + plane).
void VideoScreen::store(std::uint32_t index, std::uint8_t value)
{
    vga_.memory()[index] = value;
    // Mode 13h's bytes are also the guest's own while the window is linear.
    if (vga_.window().linear && index < 0x10000)
        memory_[0xA0000 + index] = value;
}

void VideoScreen::put_cell(int page, int column, int row, Cell cell, bool write_attribute)
{
    // In graphics modes the attribute is the glyph's colour and write_attribute has no effect.
    if (mode_.graphics_mode()) {
        draw_glyph(page, column, row, cell.character, cell.attribute);
        return;
    }
    const std::uint32_t offset = text_offset(page, column, row);
    store(offset * 4, cell.character);
    if (write_attribute)
        store(offset * 4 + 1, cell.attribute);
}

Cell VideoScreen::get_cell(int page, int column, int row) const
{
    if (mode_.graphics_mode())
        return {0, 0};
    const std::uint32_t offset = text_offset(page, column, row);
    return {vga_.memory()[offset * 4], vga_.memory()[offset * 4 + 1]};
}

void VideoScreen::draw_glyph(int page, int column, int row, std::uint8_t character, std::uint8_t colour)
{
    const int height = character_height();
    // The font is found through the guest's INT 43h vector, so a table the program has installed
    // is used as well as the ROM's.
    const std::uint32_t table = linear_address(load_word(memory_, FONT_VECTOR + 2), load_word(memory_, FONT_VECTOR));
    const auto stride = static_cast<std::uint32_t>(height);
    // Bit 7 asks for XOR drawing, which undoes itself when repeated. In the 256-colour mode it is
    // part of the colour.
    const bool exclusive = (colour & 0x80) != 0 && mode_.kind != ModeKind::linear_256;
    const std::uint8_t ink = mode_.kind == ModeKind::linear_256 ? colour : colour & 0x7F;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t bits = memory_[(table + character * stride + static_cast<std::uint32_t>(y)) % GUEST_MEMORY_BYTES];
        for (int x = 0; x < 8; ++x) {
            const int px = column * 8 + x, py = row * height + y;
            const bool on = ((bits >> (7 - x)) & 1) != 0;
            // The XOR is worked out here, and put_pixel gets a plain colour with bit 7 clear;
            // passing the bit on would apply it twice. Ink 0Fh over a pixel of 5 gives 0Ah, and
            // unlit pixels stay as they are.
            if (exclusive)
                put_pixel(page, px, py, static_cast<std::uint8_t>(get_pixel(page, px, py) ^ (on ? ink : 0)));
            else
                put_pixel(page, px, py, on ? ink : 0);
        }
    }
}

namespace {

PixelPlace place_of(const VideoMode& mode, int page, int x, int y)
{
    const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    switch (mode.kind) {
    case ModeKind::cga_4_colour: {
        // Even rows start at 0 and odd ones at 2000h, 80 bytes each with four pixels to a byte.
        // Even addresses are in plane 0, odd ones in plane 1: x = 5, y = 3 is address 2051h, so
        // offset 1028h, plane 1, shift 4.
        const std::uint32_t address = (uy & 1) * CGA_ODD_ROWS + (uy >> 1) * 80 + ux / 4;
        return {address >> 1, address & 1, 6 - 2 * (ux & 3)};
    }
    case ModeKind::cga_2_colour:
        // The rows interleave in the same way, but with eight pixels to a byte and all bytes in
        // plane 0.
        return {(uy & 1) * CGA_ODD_ROWS + (uy >> 1) * 80 + ux / 8, 0, 7 - (ux & 7)};
    case ModeKind::linear_256:
        return {uy * mode.width + ux, 0, 0};
    default:
        // Only here does the page count. A byte holds one bit each of eight pixels, the leftmost
        // in bit 7, at the same offset in all four planes.
        return {(static_cast<std::uint32_t>(page) * mode.page_size + uy * (mode.width / 8u) + ux / 8) & 0xFFFF, 0,
                7 - (ux & 7)};
    }
}

}  // namespace

void VideoScreen::put_pixel(int page, int x, int y, std::uint8_t colour)
{
    // Pixels outside the mode's picture are dropped, which also keeps the offsets computed below
    // in range.
    if (x < 0 || y < 0 || x >= mode_.width || y >= mode_.height || mode_.kind == ModeKind::text)
        return;
    const PixelPlace at = place_of(mode_, page, x, y);
    std::uint8_t* planes = vga_.memory().data();
    switch (mode_.kind) {
    case ModeKind::linear_256:
        store(at.offset, colour);  // chain-4: index X is plane X & 3 at offset X >> 2
        return;
    case ModeKind::cga_4_colour:
    case ModeKind::cga_2_colour: {
        const unsigned bits = mode_.kind == ModeKind::cga_4_colour ? 3u : 1u;
        const std::uint32_t index = at.offset * 4 + at.plane;
        std::uint8_t byte = planes[index];
        // With bit 7 set the colour is XORed with the pixel: 83h over a pixel of 1 gives 2 in the
        // four-colour modes.
        const unsigned value = ((colour & 0x80) != 0 ? ((byte >> at.shift) & bits) ^ (colour & bits) : (colour & bits));
        byte = static_cast<std::uint8_t>((byte & ~(bits << at.shift)) | value << at.shift);
        store(index, byte);
        return;
    }
    default:
        // Bit p of the colour belongs to plane p, so colour 5 sets the pixel's bit in planes 0 and
        // 2 and clears it in 1 and 3. With XOR, planes whose colour bit is 0 keep theirs.
        for (unsigned p = 0; p < 4; ++p) {
            const std::uint32_t index = at.offset * 4 + p;
            const bool set = ((colour >> p) & 1) != 0;
            std::uint8_t byte = planes[index];
            if ((colour & 0x80) != 0)
                byte = static_cast<std::uint8_t>(byte ^ (set ? 1u << at.shift : 0u));
            else
                byte = static_cast<std::uint8_t>(set ? byte | 1u << at.shift : byte & ~(1u << at.shift));
            store(index, byte);
        }
        return;
    }
}

std::uint8_t VideoScreen::get_pixel(int page, int x, int y) const
{
    if (x < 0 || y < 0 || x >= mode_.width || y >= mode_.height || mode_.kind == ModeKind::text)
        return 0;
    const PixelPlace at = place_of(mode_, page, x, y);
    const std::uint8_t* planes = vga_.memory().data();
    switch (mode_.kind) {
    case ModeKind::linear_256:
        return planes[at.offset];
    case ModeKind::cga_4_colour:
        return static_cast<std::uint8_t>((planes[at.offset * 4 + at.plane] >> at.shift) & 3);
    case ModeKind::cga_2_colour:
        return static_cast<std::uint8_t>((planes[at.offset * 4] >> at.shift) & 1);
    default: {
        std::uint8_t colour = 0;
        // Gathers the pixel's bit from each plane into a colour of 0 to 15, the reverse of
        // put_pixel.
        for (unsigned p = 0; p < 4; ++p)
            colour = static_cast<std::uint8_t>(colour | ((planes[at.offset * 4 + p] >> at.shift) & 1) << p);
        return colour;
    }
    }
}

void VideoScreen::scroll(int page, int top, int left, int bottom, int right, int lines, std::uint8_t attribute,
                         bool up)
{
    // A window that reaches past the grid is cut to it, so a right column of 79 becomes 39 in a
    // 40-column mode.
    if (right >= mode_.columns)
        right = mode_.columns - 1;
    if (bottom >= mode_.rows)
        bottom = mode_.rows - 1;
    if (top > bottom || left > right)
        return;
    const int height = bottom - top + 1;
    // Zero lines, or more than the window has, blank the whole window.
    if (lines <= 0 || lines > height)
        lines = height;
    const int cell_height = mode_.graphics_mode() ? character_height() : 1;
    // One character row of cells or of pixel rows from row `from` to row `to`, or blanked.
    const auto move_row = [&](int to, int from) {
        for (int column = left; column <= right; ++column) {
            if (!mode_.graphics_mode()) {
                // A negative source row stands for a blank one: spaces in the fill attribute, or
                // pixels of the fill colour in graphics modes.
                const Cell cell = from < 0 ? Cell{0x20, attribute} : get_cell(page, column, from);
                put_cell(page, column, to, cell, true);
                continue;
            }
            for (int y = 0; y < cell_height; ++y)
                for (int x = 0; x < 8; ++x) {
                    const std::uint8_t colour =
                        from < 0 ? attribute : get_pixel(page, column * 8 + x, from * cell_height + y);
                    // A fill colour's bit 7 is no XOR here.
                    const auto plain = mode_.kind == ModeKind::linear_256 ? colour : static_cast<std::uint8_t>(colour & 0x7F);
                    put_pixel(page, column * 8 + x, to * cell_height + y, plain);
                }
        }
    };
    // Rows are moved in place, so each must be read before it is overwritten: from the top when
    // scrolling up, from the bottom when scrolling down. Rows 5-10 scrolled up by 2 fill 5-8 from
    // 7-10 and blank 9 and 10.
    if (up) {
        for (int row = top; row <= bottom; ++row)
            move_row(row, row + lines <= bottom ? row + lines : -1);
    } else {
        for (int row = bottom; row >= top; --row)
            move_row(row, row - lines >= top ? row - lines : -1);
    }
}
