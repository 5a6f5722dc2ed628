#include "app/display_modes.h"

#include "app/mouse.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/screen_requests.h"
#include "bios/subset_bios.h"
#include "devices/vga_adapter.h"

void enter_text_mode() { bios_video_call(0x0003); }

void enter_graphics_mode()
{
    bios_video_call(0x0013);
    set_display_buffer(vga_window);
    mouse_step();
}

void answer_screen_requests() { screen_requests = {enter_text_mode, enter_graphics_mode}; }
