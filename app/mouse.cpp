#include "app/mouse.h"

#include "bios/subset_bios.h"

std::int32_t mouse_reset() { return mouse_driver_call(0) == 0xFFFF ? 1 : 0; }

Mouse::Mouse() : present(mouse_reset()), shown(0), show_allowed(1) {}

Mouse::~Mouse() { hide_cursor(); }

// show_allowed makes a hide that found nothing to hide cost the next show: that show only
// re-arms, the one after it shows.
void Mouse::show_cursor()
{
    if (present == 1 && shown == 0 && show_allowed == 1) {
        mouse_driver_call(1);
        shown = 1;
    } else {
        show_allowed = 1;
    }
}

void Mouse::hide_cursor()
{
    if (present == 1 && shown == 1) {
        mouse_driver_call(2);
        shown = 0;
        show_allowed = 1;
    } else {
        show_allowed = 0;
    }
}

void mouse_step()
{
    if (mouse_reset() == 1 && mouse != nullptr)
        mouse->show_cursor();
}
