/*
 * Chooses the picture's source at each call by whether pc_vga is set, else copies the window into
 * a new frame.
 */
#include "devices/vga/shown_picture.h"

#include <algorithm>

#include "devices/vga/vga.h"

namespace {

VgaFrame subset_picture()
{
    VgaFrame frame;
    frame.width = SCREEN_WIDTH;
    frame.height = SCREEN_HEIGHT;
    frame.pixels.assign(vga_window, vga_window + SCREEN_WIDTH * SCREEN_HEIGHT);
    // Every row uses table 0, the only one pushed.
    frame.row_table.assign(SCREEN_HEIGHT, 0);
    frame.tables.push_back(dac_colours());
    return frame;
}

}  // namespace

const VgaFrame& shown_picture()
{
    if (pc_vga != nullptr)
        return pc_vga->shown_frame();
    // Static so that the returned reference stays valid; the next such call overwrites the
    // picture.
    static VgaFrame frame;
    frame = subset_picture();
    return frame;
}

VgaFrame picture_for_file()
{
    if (pc_vga != nullptr)
        return pc_vga->finished_frame();
    return subset_picture();
}

std::uint64_t pictures_made()
{
    // Starts at 0, so the first call without a VGA gives 1.
    static std::uint64_t calls = 0;
    return pc_vga != nullptr ? pc_vga->frames_shown() : ++calls;
}
