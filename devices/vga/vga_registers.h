// The VGA's register file: sequencer, graphics controller, CRTC, attribute controller,
// miscellaneous output, their index registers and the four latches, as plain data (a
// snapshot saves it byte for byte), with the fields the memory and the picture read.
#pragma once

#include <array>
#include <cstdint>

// The accessors decode the raw bytes on each call and cache nothing, so a register write shows in
// the next call. A field added here must also be added to each_register_byte, or saved states
// leave it out.
struct VgaRegisters {
    std::array<std::uint8_t, 5> sequencer{};
    std::array<std::uint8_t, 9> graphics{};
    std::array<std::uint8_t, 25> crtc{};
    // Entries 0 to 15 are the palette; 0x10 to 0x14 hold the mode, plane enable, panning and
    // colour select fields read below.
    std::array<std::uint8_t, 21> attribute{};
    std::uint8_t misc_output = 0;
    std::uint8_t sequencer_index = 0;
    std::uint8_t graphics_index = 0;
    std::uint8_t crtc_index = 0;
    std::uint8_t attribute_index = 0;  // bit 5: the palette is shown (the screen is on)
    std::uint8_t attribute_takes_data = 0;  // the 3C0h flip-flop: 0 index next, 1 data next
    // Filled by each CPU read of the planes and merged into later writes, so they are part of the
    // state that must be saved.
    std::array<std::uint8_t, 4> latches{};

    // Sequencer.
    std::uint8_t map_mask() const { return sequencer[2] & 0x0F; }
    bool chain_4() const { return (sequencer[4] & 0x08) != 0; }
    // The bit works in reverse: clear means on, so a zeroed register file starts in odd/even mode.
    bool odd_even() const { return (sequencer[4] & 0x04) == 0; }
    bool eight_dot_cells() const { return (sequencer[1] & 0x01) != 0; }
    bool half_dot_clock() const { return (sequencer[1] & 0x08) != 0; }
    bool screen_off() const { return (sequencer[1] & 0x20) != 0; }

    // Graphics controller.
    std::uint8_t set_reset() const { return graphics[0] & 0x0F; }
    std::uint8_t enable_set_reset() const { return graphics[1] & 0x0F; }
    std::uint8_t colour_compare() const { return graphics[2] & 0x0F; }
    std::uint8_t rotate_count() const { return graphics[3] & 0x07; }
    // Shares its register with the rotate count: 0x1A means rotate by 2 and function 3 (XOR).
    std::uint8_t logic_function() const { return (graphics[3] >> 3) & 0x03; }
    std::uint8_t read_map() const { return graphics[4] & 0x03; }
    std::uint8_t write_mode() const { return graphics[5] & 0x03; }
    bool read_mode_compare() const { return (graphics[5] & 0x08) != 0; }
    bool odd_even_read() const { return (graphics[5] & 0x10) != 0; }
    bool cga_shift() const { return (graphics[5] & 0x20) != 0; }
    bool colour_256_shift() const { return (graphics[5] & 0x40) != 0; }
    std::uint8_t memory_map() const { return (graphics[6] >> 2) & 0x03; }
    // A set bit makes its plane count in the compare, the reverse of what the name suggests.
    std::uint8_t colour_dont_care() const { return graphics[7] & 0x0F; }
    std::uint8_t bit_mask() const { return graphics[8]; }

    // CRTC, with the overflow bits put together.
    int horizontal_total() const { return crtc[0] + 5; }
    int displayed_chars() const { return crtc[1] + 1; }
    // Register 7 supplies bit 8 (its bit 0) and bit 9 (its bit 5), and the stored value is two
    // short: 0xBF with register 7 at 0x1F gives 0x1BF + 2 = 449.
    int vertical_total() const { return (crtc[6] | (crtc[7] & 0x01) << 8 | (crtc[7] & 0x20) << 4) + 2; }
    // Stored one short, with bits 8 and 9 from register 7's bits 1 and 6: 0x8F with register 7 at
    // 0x1F gives 0x18F + 1 = 400.
    int displayed_lines() const { return (crtc[0x12] | (crtc[7] & 0x02) << 7 | (crtc[7] & 0x40) << 3) + 1; }
    int retrace_start() const { return crtc[0x10] | (crtc[7] & 0x04) << 6 | (crtc[7] & 0x80) << 2; }
    int retrace_end_low() const { return crtc[0x11] & 0x0F; }
    // Bit 8 is in register 7 but bit 9 is in register 9. With all bits set it is 1023; a value
    // past the last line scanned means no split.
    int line_compare() const { return crtc[0x18] | (crtc[7] & 0x10) << 4 | (crtc[9] & 0x40) << 3; }
    // The number of the last row scan, not a count: 15 means rows of 16.
    int max_scan_line() const { return crtc[9] & 0x1F; }
    bool double_scan() const { return (crtc[9] & 0x80) != 0; }
    int start_address() const { return crtc[0x0C] << 8 | crtc[0x0D]; }
    int cursor_address() const { return crtc[0x0E] << 8 | crtc[0x0F]; }
    int cursor_start() const { return crtc[0x0A] & 0x1F; }
    bool cursor_off() const { return (crtc[0x0A] & 0x20) != 0; }
    int cursor_end() const { return crtc[0x0B] & 0x1F; }
    // Half of what a row adds to the address: next_scanline doubles it, so 40 moves on by 80.
    int row_offset() const { return crtc[0x13]; }
    int underline_row() const { return crtc[0x14] & 0x1F; }
    bool doubleword_mode() const { return (crtc[0x14] & 0x40) != 0; }
    // Takes precedence over doubleword mode in LineCounter::offset_of; with both clear, addressing
    // is by words.
    bool byte_mode() const { return (crtc[0x17] & 0x40) != 0; }
    // Bits 0 and 1 clear: row scan bits 0 and 1 replace address bits 13 and 14 (CGA).
    bool row_scan_bit_13() const { return (crtc[0x17] & 0x01) == 0; }
    bool row_scan_bit_14() const { return (crtc[0x17] & 0x02) == 0; }
    bool crtc_protected() const { return (crtc[0x11] & 0x80) != 0; }

    // Attribute controller.
    bool graphics_mode() const { return (attribute[0x10] & 0x01) != 0; }
    bool mono_emulation() const { return (attribute[0x10] & 0x02) != 0; }
    bool line_graphics() const { return (attribute[0x10] & 0x04) != 0; }
    bool blink_enabled() const { return (attribute[0x10] & 0x08) != 0; }
    bool pixel_panning_split_reset() const { return (attribute[0x10] & 0x20) != 0; }
    bool colour_256() const { return (attribute[0x10] & 0x40) != 0; }
    bool palette_bits_54() const { return (attribute[0x10] & 0x80) != 0; }
    std::uint8_t plane_enable() const { return attribute[0x12] & 0x0F; }
    std::uint8_t pel_panning() const { return attribute[0x13] & 0x0F; }
    std::uint8_t colour_select() const { return attribute[0x14] & 0x0F; }
    // The bit travels with the index written to 3C0h, so selecting an attribute register with bit
    // 5 clear blanks the lines drawn until it is set again.
    bool palette_shown() const { return (attribute_index & 0x20) != 0; }

    // A 4-bit colour through the attribute controller to a DAC index.
    std::uint8_t attribute_colour(unsigned value) const
    {
        // Masking with the four plane enable bits also keeps the lookup within the 16 palette
        // entries.
        auto p = static_cast<std::uint8_t>(attribute[value & plane_enable()] & 0x3F);
        // Colour select may replace bits 4 and 5, and supplies bits 6 and 7 in either case:
        // palette value 0x1A with colour select 7 becomes 0x3A here, then 0x7A below.
        if (palette_bits_54())
            p = static_cast<std::uint8_t>((p & 0x0F) | (colour_select() & 0x03) << 4);
        return static_cast<std::uint8_t>(p | (colour_select() & 0x0C) << 4);
    }

    // Miscellaneous output.
    bool colour_ports() const { return (misc_output & 0x01) != 0; }  // 3Dxh, else 3Bxh
    // Tests both clock select bits together; io_write starts a new frame when the answer changes.
    bool clock_28mhz() const { return (misc_output & 0x0C) == 0x04; }
};
