/*
 * Answers INT 33h from a MouseDriver record that changes only when the program calls. Without a
 * host pointer, a call leaves both record and registers alone. Setting a position or a range ends
 * in keep_in_range, so the two agree afterwards, and the cursor functions pass changes of
 * visibility to the host.
 */
#include "bios/mouse_driver.h"

#include <algorithm>

#include "bios/rom_area.h"
#include "bios/subset_bios.h"

namespace {

constexpr std::uint16_t INSTALLED = 0xFFFF;
constexpr std::uint16_t TWO_BUTTONS = 2;
constexpr std::uint8_t MOUSE_VECTOR = 0x33;

// Coordinates are signed, so a register holding 0xFFFF means -1 and not 65535.
std::int16_t as_signed(std::uint16_t value) { return static_cast<std::int16_t>(value); }

void keep_in_range(MouseDriver& mouse)
{
    mouse.x = std::clamp(mouse.x, mouse.min_x, mouse.max_x);
    mouse.y = std::clamp(mouse.y, mouse.min_y, mouse.max_y);
}

void set_range(std::int16_t& low, std::int16_t& high, std::uint16_t a, std::uint16_t b)
{
    // Sorting the bounds keeps low <= high, which std::clamp requires: CX = 639 and DX = 0 still
    // give the range 0 to 639.
    low = std::min(as_signed(a), as_signed(b));
    high = std::max(as_signed(a), as_signed(b));
}

void reset(MouseDriver& mouse, ServiceRegisters& regs)
{
    // A fresh record also drops the event handler and the ranges, and puts the cursor level back
    // to -1, hidden.
    mouse = MouseDriver{};
    mouse_driver_call(0);  // the host's pointer hidden with the driver's cursor
    regs.ax = INSTALLED;
    regs.bx = TWO_BUTTONS;
}

}  // namespace

ServiceOutcome mouse_call(MouseDriver& mouse, ServiceRegisters& regs)
{
    if (!mouse_driver_present())
        return ServiceOutcome::done;
    switch (regs.ax) {
    case 0x00:
    case 0x21:
        reset(mouse, regs);
        break;
    case 0x01:
        // The level stops at 0, so extra shows do not add up. After two hides from 0 it is -2, and
        // only the second show reaches 0 and tells the host.
        if (mouse.cursor_level < 0 && ++mouse.cursor_level == 0)
            mouse_driver_call(1);
        break;
    case 0x02:
        // The old level is compared, so only the hide that leaves 0 reaches the host; further ones
        // just deepen the level.
        if (mouse.cursor_level-- == 0)
            mouse_driver_call(2);
        break;
    case 0x03:
        regs.bx = 0;
        regs.cx = static_cast<std::uint16_t>(mouse.x);
        regs.dx = static_cast<std::uint16_t>(mouse.y);
        break;
    case 0x04:
        mouse.x = as_signed(regs.cx);
        mouse.y = as_signed(regs.dx);
        keep_in_range(mouse);
        break;
    case 0x05:
    case 0x06:  // no button has been pressed or released: the count is 0, the place the current one
        regs.ax = 0;
        regs.bx = 0;
        regs.cx = static_cast<std::uint16_t>(mouse.x);
        regs.dx = static_cast<std::uint16_t>(mouse.y);
        break;
    case 0x07:
        set_range(mouse.min_x, mouse.max_x, regs.cx, regs.dx);
        keep_in_range(mouse);
        break;
    case 0x08:
        set_range(mouse.min_y, mouse.max_y, regs.cx, regs.dx);
        keep_in_range(mouse);
        break;
    case 0x0B:
        regs.cx = 0;
        regs.dx = 0;
        break;
    case 0x0C:
        mouse.handler_mask = regs.cx;
        mouse.handler_segment = regs.es;
        mouse.handler_offset = regs.dx;
        break;
    case 0x0F:
        mouse.mickeys_x = regs.cx;
        mouse.mickeys_y = regs.dx;
        break;
    case 0x1A:
        mouse.sensitivity[0] = regs.bx;
        mouse.sensitivity[1] = regs.cx;
        mouse.sensitivity[2] = regs.dx;
        break;
    case 0x1B:
        regs.bx = mouse.sensitivity[0];
        regs.cx = mouse.sensitivity[1];
        regs.dx = mouse.sensitivity[2];
        break;
    case 0x1D:
        mouse.page = regs.bx;
        break;
    case 0x1E:
        regs.bx = mouse.page;
        break;
    case 0x1F:
        if (mouse.cursor_level == 0)
            mouse_driver_call(2);
        // Set to -1 however deep the hides were nested, so a single show makes the cursor visible
        // again.
        mouse.cursor_level = -1;
        regs.es = rom::SEGMENT;
        // 4 * 0x33 = 0xCC, the offset of INT 33h's own stub.
        regs.bx = static_cast<std::uint16_t>(rom::STUBS + 4 * MOUSE_VECTOR);
        break;
    default:  // 09h, 0Ah, 1Ch and the rest: nothing to keep
        break;
    }
    return ServiceOutcome::done;
}
