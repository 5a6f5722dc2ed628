/*
 * Turns a picture or a text page into one string of terminal escape sequences. A picture is scaled
 * to fit, and each character cell carries two pixels, one above the other, through its foreground
 * and background colours. Both renderers emit a colour only when it differs from the previous
 * cell's, place each row by absolute cursor position, and leave the terminal's last row free.
 */
#include "host/terminal/half_block_picture.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "devices/code_page_437.h"
#include "host/host_colour.h"

namespace {

// The six levels each component can take in the 6x6x6 cube of the 256-colour palette; the steps
// are uneven, so a plain division would not find the nearest.
constexpr std::array<int, 6> cube_levels = {0, 95, 135, 175, 215, 255};

int nearest_cube_step(int value)
{
    int best = 0;
    // The strict comparison gives ties to the lower step: 115 lies 20 from both 95 and 135 and
    // becomes step 1.
    for (int step = 1; step < 6; ++step)
        if (std::abs(cube_levels[step] - value) < std::abs(cube_levels[best] - value))
            best = step;
    return best;
}

// Squared distance; the root is not needed because results are only compared. The largest, 3 * 255
// * 255, fits easily in an int.
int distance(int r1, int g1, int b1, int r2, int g2, int b2)
{
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

void append_colour(std::string& out, bool foreground, HostColour colour, ColourDepth depth)
{
    out += foreground ? "\x1B[38;" : "\x1B[48;";
    if (depth == ColourDepth::true_colour) {
        out += "2;" + std::to_string(colour.red) + ';' + std::to_string(colour.green) + ';' +
               std::to_string(colour.blue);
    } else {
        out += "5;" + std::to_string(nearest_palette_256(colour.red, colour.green, colour.blue));
    }
    out += 'm';
}

// Handles codes up to 0xFFFF, in one to three bytes; larger ones would need a fourth. For example
// 0xE9 becomes C3 A9.
void append_utf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

// Finds the best cube colour and the best grey, then keeps the closer. For 128, 128, 128 the cube
// offers 135 (distance 147), while the ramp has 128 exactly at step 12, so the result is 244.
std::uint8_t nearest_palette_256(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const int r = nearest_cube_step(red);
    const int g = nearest_cube_step(green);
    const int b = nearest_cube_step(blue);
    const int cube_distance =
        distance(red, green, blue, cube_levels[r], cube_levels[g], cube_levels[b]);

    // Grey ramp 232-255: levels 8, 18, ..., 238.
    const int average = (red + green + blue) / 3;
    // Step g serves averages from 3 + 10g to 12 + 10g; the clamp covers near-white, which would
    // run past the last step.
    const int grey = std::clamp((average - 3) / 10, 0, 23);
    const int grey_level = 8 + 10 * grey;
    const int grey_distance = distance(red, green, blue, grey_level, grey_level, grey_level);

    // A tie goes to the cube. Black and white are exact there, at 16 and 231, while the ramp
    // reaches neither.
    if (grey_distance < cube_distance)
        return static_cast<std::uint8_t>(232 + grey);
    return static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b);
}

// For 80 columns by 24 rows: 46 pixel rows allow a width of 61, the height becomes 44, and the
// picture starts at column 9, row 0, counted from zero.
PictureArea fit_picture(TerminalSize size)
{
    const int columns = std::max(size.columns, 1);
    const int pixel_rows = std::max(2 * (size.rows - 1), 2);
    // A cell is about twice as tall as wide, so a half cell is square: 4 columns per
    // 3 pixel rows gives the 4:3 screen.
    int width = std::min(columns, pixel_rows * 4 / 3);
    // Rounded down to an even number, since each text row shows two pixel rows.
    int height = width * 3 / 4 / 2 * 2;
    // Widths below 3 round to a height of 0; one text row is the least that can be drawn.
    if (height < 2) {
        height = 2;
        width = std::min(columns, 3);
    }
    return {(columns - width) / 2, (size.rows - 1 - height / 2) / 2, width, height};
}

std::string half_block_picture(const std::uint8_t* pixels,
                               const std::array<DacColour, 256>& colours, TerminalSize size,
                               ColourDepth depth)
{
    // Wraps the bare pixels as a frame with a single colour table used by every row, so both
    // overloads share one renderer.
    VgaFrame frame;
    frame.width = SCREEN_WIDTH;
    frame.height = SCREEN_HEIGHT;
    frame.pixels.assign(pixels, pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
    frame.row_table.assign(SCREEN_HEIGHT, 0);
    frame.tables.push_back(colours);
    return half_block_picture(frame, size, depth);
}

std::string half_block_picture(const VgaFrame& frame, TerminalSize size, ColourDepth depth)
{
    const PictureArea area = fit_picture(size);
    std::string out;
    out.reserve(static_cast<std::size_t>(area.width) * (area.pixel_rows / 2) * 24);
    // Empty at first, so the first cell sets both colours. They carry over from row to row because
    // moving the cursor does not change colours.
    std::optional<HostColour> last_top, last_bottom;
    const auto pixel = [&](int column, int pixel_row) {
        // Samples at the centre of each target pixel. A frame 320 wide shown in 61 columns is read
        // from x = 2 to x = 317, so the index stays inside the frame.
        const int x = (2 * column + 1) * frame.width / (2 * area.width);
        const int y = (2 * pixel_row + 1) * frame.height / (2 * area.pixel_rows);
        return host_colour(frame.colour_at(x, y));
    };
    for (int row = 0; row < area.pixel_rows / 2; ++row) {
        // Terminal coordinates start at 1, the area's at 0.
        out += "\x1B[" + std::to_string(area.top + row + 1) + ';' +
               std::to_string(area.left + 1) + 'H';
        for (int column = 0; column < area.width; ++column) {
            const HostColour top = pixel(column, 2 * row);
            const HostColour bottom = pixel(column, 2 * row + 1);
            if (top != last_top)
                append_colour(out, true, top, depth);
            if (bottom != last_bottom)
                append_colour(out, false, bottom, depth);
            last_top = top;
            last_bottom = bottom;
            // The upper half block paints the top pixel in the foreground colour and leaves the
            // bottom one to the background.
            out += "\u2580";
        }
    }
    out += "\x1B[0m";
    return out;
}

std::string text_screen(const VgaText& text, TerminalSize size, ColourDepth depth)
{
    std::string out;
    std::optional<HostColour> last_foreground, last_background;
    // A page larger than the terminal is cut at the right and bottom, not scaled.
    const int rows = std::min(text.rows, size.rows - 1);
    const int columns = std::min(text.columns, size.columns);
    for (int row = 0; row < rows; ++row) {
        out += "\x1B[" + std::to_string(row + 1) + ";1H";
        for (int column = 0; column < columns; ++column) {
            // The stride is the page's full width, not the clipped one.
            const TextCell& cell = text.cells[static_cast<std::size_t>(row * text.columns + column)];
            const HostColour foreground = host_colour(cell.foreground);
            const HostColour background = host_colour(cell.background);
            if (foreground != last_foreground)
                append_colour(out, true, foreground, depth);
            if (background != last_background)
                append_colour(out, false, background, depth);
            last_foreground = foreground;
            last_background = background;
            // Character 0 is drawn as a space so that the cell still gets its background.
            append_utf8(out, cell.character == 0 ? 0x20 : CODE_PAGE_437[cell.character]);
        }
    }
    out += "\x1B[0m";
    // Done last because drawing moves the cursor. The pair holds column then row; a cursor in the
    // clipped part is hidden.
    if (text.cursor && text.cursor->second < rows && text.cursor->first < columns)
        out += "\x1B[" + std::to_string(text.cursor->second + 1) + ';' + std::to_string(text.cursor->first + 1) +
               "H\x1B[?25h";
    else
        out += "\x1B[?25l";
    return out;
}
