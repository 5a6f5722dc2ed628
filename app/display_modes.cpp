/*
 * Switches modes through the BIOS video call, except when resuming, where the adapter is called
 * directly and the backend is told of the mode here; the CPU gets both entry functions through
 * screen_requests.
 */
#include "app/display_modes.h"

#include "app/mouse.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/screen_requests.h"
#include "bios/subset_bios.h"
#include "devices/vga_adapter.h"
#include "host/backend.h"

void enter_text_mode() { bios_video_call(0x0003); }

void enter_graphics_mode()
{
    bios_video_call(0x0013);
    set_display_buffer(vga_window);
    mouse_step();
}

void resume_graphics_mode()
{
    adapter_resume_graphics();
    host_backend().video_mode_changed(adapter_mode());
    set_display_buffer(vga_window);
}

void answer_screen_requests() { screen_requests = {enter_text_mode, enter_graphics_mode}; }
