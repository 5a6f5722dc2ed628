/*
 * Builds a snapshot of the text screen from the registers, the planes and the DAC, without
 * changing the Vga.
 */
#include "devices/vga/vga_text.h"

#include "devices/vga/vga.h"

std::optional<VgaText> vga_text(const Vga& vga)
{
    const VgaRegisters& r = vga.registers();
    if (r.graphics_mode())
        return std::nullopt;
    VgaText text;
    text.columns = r.displayed_chars();
    // Doubled scan lines make each character row twice as tall: 400 lines with a max_scan_line of
    // 15 give 25 rows.
    text.rows = r.displayed_lines() / ((r.max_scan_line() + 1) * (r.double_scan() ? 2 : 1));
    const std::array<DacColour, 256>& dac = dac_colours();
    const std::uint8_t* memory = vga.memory().data();
    for (int row = 0; row < text.rows; ++row)
        for (int column = 0; column < text.columns; ++column) {
            // A row offset of 40 advances 80 cells per row; the mask wraps the address at 64K.
            const auto offset =
                static_cast<std::uint32_t>(r.start_address() + row * 2 * r.row_offset() + column) & 0xFFFF;
            const std::uint8_t attribute = memory[offset * 4 + 1];
            // With blinking on, bit 7 is not colour: attribute 9Fh gives background 1, otherwise
            // 9.
            const unsigned background = r.blink_enabled() ? (attribute >> 4) & 7u : attribute >> 4;
            text.cells.push_back({memory[offset * 4], dac[r.attribute_colour(attribute & 0x0Fu)],
                                  dac[r.attribute_colour(background)]});
            if (!r.cursor_off() && static_cast<int>(offset) == (r.cursor_address() & 0xFFFF))
                text.cursor = std::make_pair(column, row);
        }
    return text;
}
