// The VGA's ports: index and data pairs, the attribute controller's flip-flop, the
// miscellaneous output, input status 1; the DAC's ports go to the DAC. A register index
// beyond the last register is ignored, as the hardware ignores it.
#include "devices/vga/vga.h"

#include "devices/vga_adapter.h"

namespace {

template <std::size_t N>
void set_indexed(std::array<std::uint8_t, N>& file, std::uint8_t index, std::uint8_t value)
{
    if (index < N)
        file[index] = value;
}

template <std::size_t N>
std::uint8_t get_indexed(const std::array<std::uint8_t, N>& file, std::uint8_t index)
{
    return index < N ? file[index] : 0xFF;
}

bool crtc_port(std::uint16_t port) { return port == 0x3B4 || port == 0x3B5 || port == 0x3D4 || port == 0x3D5; }
bool status_port(std::uint16_t port) { return port == 0x3BA || port == 0x3DA; }

}  // namespace

bool Vga::handles(std::uint16_t port) { return (port >= 0x3C0 && port <= 0x3CF) || crtc_port(port) || status_port(port); }

// A read changes nothing the picture is drawn from, so the beam need not be brought up to
// it: a guest polling port 3DAh costs no drawing. Input status 1 comes from the time alone.
std::uint8_t Vga::io_read(std::uint16_t port, std::uint64_t now)
{
    if (status_port(port)) {
        if (((port & 0x0F0) == 0x0D0) != regs_.colour_ports())
            return 0xFF;
        regs_.attribute_takes_data = 0;
        return input_status(now);
    }
    return read_register(port);
}

void Vga::io_write(std::uint16_t port, std::uint8_t value, std::uint64_t now)
{
    advance(now);
    const VgaWindow before = window_;
    const bool clock_before = regs_.clock_28mhz();
    write_register(port, value);
    if (regs_.clock_28mhz() != clock_before) {
        // A new dot clock starts a new frame where the beam is.
        frame_start_dot_ = dot_at(now);
        begin_frame();
    }
    // Only the sequencer and the graphics controller move the CPU's window.
    if (port != 0x3C5 && port != 0x3CF)
        return;
    window_ = window();
    if (window_ != before && window_listener_ != nullptr)
        window_listener_(*this);
}

void Vga::write_register(std::uint16_t port, std::uint8_t value)
{
    // The CRTC and status ports answer at 3Dxh in colour, at 3Bxh in monochrome.
    if ((crtc_port(port) || status_port(port)) && ((port & 0x0F0) == 0x0D0) != regs_.colour_ports())
        return;
    switch (port) {
    case 0x3C0:
        if (regs_.attribute_takes_data == 0) {
            regs_.attribute_index = value & 0x3F;
        } else {
            set_indexed(regs_.attribute, regs_.attribute_index & 0x1F, value);
        }
        regs_.attribute_takes_data ^= 1;
        break;
    case 0x3C2: regs_.misc_output = value; break;
    case 0x3C4: regs_.sequencer_index = value; break;
    case 0x3C5: set_indexed(regs_.sequencer, regs_.sequencer_index, value); break;
    case 0x3CE: regs_.graphics_index = value; break;
    case 0x3CF: set_indexed(regs_.graphics, regs_.graphics_index, value); break;
    case 0x3C7:
    case 0x3C8:
    case 0x3C9: dac_port_write(port, value); break;
    case 0x3B4:
    case 0x3D4: regs_.crtc_index = value; break;
    case 0x3B5:
    case 0x3D5:
        // The protect bit keeps registers 0-7 but for 7's line compare bit.
        if (regs_.crtc_protected() && regs_.crtc_index <= 7) {
            if (regs_.crtc_index == 7)
                regs_.crtc[7] = static_cast<std::uint8_t>((regs_.crtc[7] & ~0x10) | (value & 0x10));
            break;
        }
        set_indexed(regs_.crtc, regs_.crtc_index, value);
        break;
    default: break;  // 3C3h, 3C6h (pel mask), 3CAh and the rest take writes silently
    }
}

std::uint8_t Vga::read_register(std::uint16_t port)
{
    if (crtc_port(port) && ((port & 0x0F0) == 0x0D0) != regs_.colour_ports())
        return 0xFF;
    switch (port) {
    case 0x3C0: return regs_.attribute_index;
    case 0x3C1: return get_indexed(regs_.attribute, regs_.attribute_index & 0x1F);
    case 0x3C2: return 0x10;  // input status 0: the switch sense line of a colour monitor
    case 0x3C4: return regs_.sequencer_index;
    case 0x3C5: return get_indexed(regs_.sequencer, regs_.sequencer_index);
    case 0x3C6: return 0xFF;
    case 0x3C7:
    case 0x3C8:
    case 0x3C9: return dac_port_read(port);
    case 0x3CC: return regs_.misc_output;
    case 0x3CA: return 0x00;
    case 0x3CE: return regs_.graphics_index;
    case 0x3CF: return get_indexed(regs_.graphics, regs_.graphics_index);
    case 0x3B4:
    case 0x3D4: return regs_.crtc_index;
    case 0x3B5:
    case 0x3D5: return get_indexed(regs_.crtc, regs_.crtc_index);
    default: return 0xFF;
    }
}
