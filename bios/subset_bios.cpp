#include "bios/subset_bios.h"

#include "host/backend.h"
#include "devices/vga_adapter.h"

void bios_video_call(std::uint16_t ax)
{
    if ((ax >> 8) != 0)
        return;  // only function 0, set mode
    if (adapter_set_mode(static_cast<std::uint8_t>(ax)))
        host_backend().video_mode_changed(adapter_mode());
}

std::uint16_t mouse_driver_call(std::uint16_t ax)
{
    Backend& backend = host_backend();
    if (!backend.has_pointer())
        return ax;  // no driver: the interrupt returns AX as it was
    switch (ax) {
    case 0:
        // A reset also hides the driver's cursor.
        backend.show_pointer(false);
        return 0xFFFF;
    case 1:
        backend.show_pointer(true);
        break;
    case 2:
        backend.show_pointer(false);
        break;
    default:
        break;
    }
    return ax;
}

bool mouse_driver_present() { return host_backend().has_pointer(); }
