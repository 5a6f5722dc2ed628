/*
 * Switches the screen through BIOS modes 03h and 13h, the latter also setting the display buffer.
 */
#include "host/video/display_modes.h"

#include "host/input/mouse.h"
#include "machine/memory.h"
#include "platform/bios.h"
#include "platform/vga_adapter.h"

void enter_text_mode() { bios_video_call(0x0003); }

void enter_graphics_mode()
{
    bios_video_call(0x0013);
    set_display_buffer(vga_window);
    mouse_step();
}
