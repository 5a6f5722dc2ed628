// The CPU's side of the VGA's memory: the window's address decoding, the graphics
// controller's four write modes and two read modes, and the latches.
#include "devices/vga/vga.h"

namespace {

// Only the low three bits of count matter. The & 7 on the left shift keeps a count of 0 from
// shifting by 8, and the cast drops what spills over the byte: 0x81 rotated by 1 gives 0x40 | 0x80
// = 0xC0.
std::uint8_t rotate_right(std::uint8_t value, unsigned count)
{
    count &= 7;
    return static_cast<std::uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

std::uint8_t combine(std::uint8_t function, std::uint8_t value, std::uint8_t latch)
{
    switch (function) {
    case 1: return value & latch;
    case 2: return value | latch;
    case 3: return value ^ latch;
    default: return value;
    }
}

constexpr std::uint8_t all_or_none(bool set) { return set ? 0xFF : 0x00; }

// Where a CPU write at window offset x lands: the plane offset and the planes reached.
VgaWritePlace write_place(const VgaRegisters& r, std::uint32_t x)
{
    // Chain-4 is tested before odd/even, here as in reads and in vga_window_address, so it wins
    // when both are on. x = 5 lands at offset 1 in plane 1, if the map mask lets that plane
    // through.
    if (r.chain_4())
        return {(x >> 2) & 0xFFFF, static_cast<std::uint8_t>(r.map_mask() & (1u << (x & 3)))};
    if (r.odd_even()) {
        // Odd addresses reach planes 1 and 3, even ones 0 and 2; the map mask then narrows the
        // pair.
        const std::uint8_t pair = (x & 1) != 0 ? 0x0A : 0x05;
        return {(x >> 1) & 0xFFFF, static_cast<std::uint8_t>(r.map_mask() & pair)};
    }
    return {x & 0xFFFF, r.map_mask()};
}

}  // namespace

VgaWindow vga_window_of(const VgaRegisters& r)
{
    static constexpr std::uint32_t bases[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
    static constexpr std::uint32_t sizes[4] = {0x20000, 0x10000, 0x8000, 0x8000};
    VgaWindow w;
    w.base = bases[r.memory_map()];
    w.size = sizes[r.memory_map()];
    // Linear holds when nothing alters a byte between the CPU and memory. Byte x of the window is
    // then byte x of the interleaved planes, since (x >> 2) * 4 + (x & 3) = x.
    w.linear = r.chain_4() && w.base == 0xA0000 && r.write_mode() == 0 && r.enable_set_reset() == 0 &&
               r.rotate_count() == 0 && r.logic_function() == 0 && r.bit_mask() == 0xFF && r.map_mask() == 0x0F &&
               !r.read_mode_compare();
    if (w.linear)
        w.size = 0x10000;
    return w;
}

// The inverse of write_place, except that the map mask is not consulted. With chain-4, offset 0x10
// in plane 2 gives x = 0x42. With neither chain-4 nor odd/even, plane is ignored: one address
// serves all four.
std::optional<std::uint32_t> vga_window_address(const VgaRegisters& r, unsigned plane, std::uint32_t offset)
{
    const VgaWindow w = vga_window_of(r);
    std::uint32_t x = offset;
    if (r.chain_4())
        x = offset * 4 + (plane & 3);
    else if (r.odd_even())
        x = offset * 2 + (plane & 1);
    if (x >= w.size)
        return std::nullopt;
    return w.base + x;
}

VgaWindow Vga::window() const { return vga_window_of(regs_); }

std::optional<VgaWritePlace> Vga::write_place_at(std::uint32_t linear) const
{
    if (linear < window_.base || linear >= window_.base + window_.size)
        return std::nullopt;
    return write_place(regs_, linear - window_.base);
}

// True means the address lies in the window, even when the map mask leaves no plane to write.
bool Vga::bus_write(std::uint32_t linear, std::uint8_t value)
{
    if (linear < window_.base || linear >= window_.base + window_.size)
        return false;
    const VgaWritePlace place = write_place(regs_, linear - window_.base);
    write_planes(place.offset, place.planes, value);
    return true;
}

std::optional<std::uint8_t> Vga::bus_read(std::uint32_t linear)
{
    if (linear < window_.base || linear >= window_.base + window_.size)
        return std::nullopt;
    const std::uint32_t x = linear - window_.base;
    if (regs_.chain_4())
        return read_planes((x >> 2) & 0xFFFF, static_cast<std::uint8_t>(x & 3));
    // The read map's high bit picks the pair and the address's low bit the plane within it: read
    // map 2 with x = 5 reads offset 2 in plane 3.
    if (regs_.odd_even() || regs_.odd_even_read())
        return read_planes((x >> 1) & 0xFFFF, static_cast<std::uint8_t>((regs_.read_map() & 2) | (x & 1)));
    return read_planes(x & 0xFFFF, regs_.read_map());
}

void Vga::write_planes(std::uint32_t offset, std::uint8_t planes, std::uint8_t value)
{
    std::uint8_t* cell = memory_.data() + offset * 4;
    const std::uint8_t rotated = rotate_right(value, regs_.rotate_count());
    std::uint8_t mask = regs_.bit_mask();
    for (unsigned p = 0; p < 4; ++p) {
        if ((planes & (1u << p)) == 0)
            continue;
        const std::uint8_t latch = regs_.latches[p];
        const bool set_reset_bit = (regs_.set_reset() & (1u << p)) != 0;
        std::uint8_t data = 0;
        switch (regs_.write_mode()) {
        case 0:
            data = (regs_.enable_set_reset() & (1u << p)) != 0 ? all_or_none(set_reset_bit) : rotated;
            data = combine(regs_.logic_function(), data, latch);
            break;
        case 1:
            // The latch goes in whole, past the bit mask and the logic function, so one read and
            // one write copy all four planes.
            cell[p] = latch;
            continue;
        case 2:
            data = combine(regs_.logic_function(), all_or_none((value & (1u << p)) != 0), latch);
            break;
        case 3:
            // In mode 3 the CPU's byte only narrows the bit mask; the colour comes from set/reset,
            // whatever its enable bits say.
            mask = static_cast<std::uint8_t>(regs_.bit_mask() & rotated);
            data = all_or_none(set_reset_bit);
            break;
        }
        // Masked-out bits come from the latch, not from the cell, so they survive only if this
        // cell was the last one read. Data 0xFF, mask 0x0F and latch 0x30 give 0x3F.
        cell[p] = static_cast<std::uint8_t>((data & mask) | (latch & ~mask));
    }
}

std::uint8_t Vga::read_planes(std::uint32_t offset, std::uint8_t plane)
{
    const std::uint8_t* cell = memory_.data() + offset * 4;
    // Both read modes load all four latches, whichever plane is returned; write_planes depends on
    // it.
    for (unsigned p = 0; p < 4; ++p)
        regs_.latches[p] = cell[p];
    if (!regs_.read_mode_compare())
        return cell[plane & 3];
    // Colour compare: a bit is set where every plane that counts matches its colour bit.
    std::uint8_t match = 0xFF;
    for (unsigned p = 0; p < 4; ++p) {
        // With no plane taking part, match stays 0xFF.
        if ((regs_.colour_dont_care() & (1u << p)) == 0)
            continue;
        const std::uint8_t wanted = all_or_none((regs_.colour_compare() & (1u << p)) != 0);
        match &= static_cast<std::uint8_t>(~(cell[p] ^ wanted));
    }
    return match;
}
