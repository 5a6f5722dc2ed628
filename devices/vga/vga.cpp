#include "devices/vga/vga.h"

// Power-on: no mode yet (the BIOS sets mode 3 before DOS starts), the palette shown, the
// colour ports, 8-dot cells, the map at A0000.
Vga::Vga()
{
    regs_.misc_output = 0x63;
    regs_.attribute_index = 0x20;
    regs_.sequencer[1] = 0x01;
    regs_.sequencer[2] = 0x0F;
    regs_.attribute[0x12] = 0x0F;
    regs_.graphics[8] = 0xFF;
    window_ = window();
    begin_frame();
}

void Vga::registers_changed()
{
    const VgaWindow before = window_;
    window_ = window();
    if (window_ != before && window_listener_ != nullptr)
        window_listener_(*this);
    begin_frame();
}
