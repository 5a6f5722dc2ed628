/*
 * Packs a Vga and the DAC into a flat run of bytes and restores them. The order is registers,
 * plane memory, DAC colours and indexes, frame start dot, frame number; saving and loading must
 * walk it identically. The DAC is reached through free functions rather than the Vga, so loading
 * replaces that state too.
 */
#include "devices/vga/vga_state_bytes.h"

#include <algorithm>

#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"

namespace {

// The register file in one order, for both directions.
template <class Registers, class Visit>
void each_register_byte(Registers& r, Visit visit)
{
    // This order is the saved format: moving a line makes earlier states load into the wrong
    // registers.
    for (auto& b : r.sequencer) visit(b);
    for (auto& b : r.graphics) visit(b);
    for (auto& b : r.crtc) visit(b);
    for (auto& b : r.attribute) visit(b);
    visit(r.misc_output);
    visit(r.sequencer_index);
    visit(r.graphics_index);
    visit(r.crtc_index);
    visit(r.attribute_index);
    visit(r.attribute_takes_data);
    for (auto& b : r.latches) visit(b);
}

// Counts by visiting, so the size follows each_register_byte without a constant to maintain.
std::size_t register_bytes()
{
    std::size_t n = 0;
    VgaRegisters r;
    each_register_byte(r, [&](std::uint8_t&) { ++n; });
    return n;
}

constexpr std::size_t DAC_BYTES = 256 * 3 + 3;
constexpr std::size_t ORIGIN_BYTES = 8;
constexpr std::size_t FRAME_NUMBER_BYTES = 8;

// Low byte first whatever the host's order: 0x0102 is stored as 02 01, then six zeros.
void put_number(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (unsigned k = 0; k < 8; ++k)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

std::uint64_t number_at(const std::uint8_t* at)
{
    std::uint64_t value = 0;
    // Widened before the shift, as a promoted int could not be shifted by 32 or more.
    for (unsigned k = 0; k < 8; ++k)
        value |= std::uint64_t{at[k]} << (8 * k);
    return value;
}

}  // namespace

std::size_t vga_state_size()
{
    return register_bytes() + VGA_MEMORY_BYTES + DAC_BYTES + ORIGIN_BYTES + FRAME_NUMBER_BYTES;
}

// A state without the trailing frame number is accepted too.
bool is_vga_state_size(std::size_t size)
{
    return size == vga_state_size() || size == vga_state_size() - FRAME_NUMBER_BYTES;
}

std::vector<std::uint8_t> vga_state_bytes(const Vga& vga)
{
    std::vector<std::uint8_t> out;
    out.reserve(vga_state_size());
    VgaRegisters r = vga.registers();
    each_register_byte(r, [&](std::uint8_t& b) { out.push_back(b); });
    out.insert(out.end(), vga.memory().begin(), vga.memory().end());
    for (const DacColour& c : dac_colours()) {
        out.push_back(c.red);
        out.push_back(c.green);
        out.push_back(c.blue);
    }
    for (const std::uint8_t index : dac_indexes())
        out.push_back(index);
    put_number(out, vga.frame_start_dot());
    put_number(out, vga.frame_number());
    return out;
}

bool load_vga_state(Vga& vga, const std::uint8_t* bytes, std::size_t size)
{
    // Checked before anything is changed, so a refused state leaves the Vga as it was.
    if (!is_vga_state_size(size))
        return false;
    const std::uint8_t* at = bytes;
    VgaRegisters r;
    each_register_byte(r, [&](std::uint8_t& b) { b = *at++; });
    vga.registers() = r;
    std::copy_n(at, VGA_MEMORY_BYTES, vga.memory().begin());
    at += VGA_MEMORY_BYTES;
    std::array<DacColour, 256> colours{};
    for (DacColour& c : colours) {
        // Keeps each colour component to six bits, whatever the bytes hold.
        c = {static_cast<std::uint8_t>(at[0] & 0x3F), static_cast<std::uint8_t>(at[1] & 0x3F),
             static_cast<std::uint8_t>(at[2] & 0x3F)};
        at += 3;
    }
    set_dac_state(colours, {at[0], at[1], at[2]});
    at += 3;
    vga.set_frame_start_dot(number_at(at));
    // The shorter form has no bytes here to read, so its frame number becomes 0.
    vga.set_frame_number(size == vga_state_size() ? number_at(at + ORIGIN_BYTES) : 0);
    // Comes last, when registers, memory, DAC and frame position are all in place.
    vga.registers_changed();
    vga.redraw_now();
    return true;
}
