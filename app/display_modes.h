// The host screen's two states: the console's text mode and mode 0x13 for the guest.
#pragma once

// Mode 3 through the BIOS video call. display_buffer is left as it is.
void enter_text_mode();

// Mode 0x13 through the BIOS video call (window cleared, default palette), then
// the display copy into vga_window, then the mouse step.
void enter_graphics_mode();
// Graphics mode again without clearing the picture (adapter_resume_graphics).
void resume_graphics_mode();

// Gives the CPU these two for its screen requests.
void answer_screen_requests();
