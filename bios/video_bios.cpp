/*
 * Carries out INT 10h by turning the registers of a call into changes of the BIOS data area, the
 * VGA's registers and its memory. video_bios_call wraps its arguments in a Call and picks a helper
 * by AH; cells and pixels go through VideoScreen, DAC entries through the adapter's ports. The
 * mode, active page, cursor positions and cell height live in guest memory and are read again on
 * each call, so a program that writes them there is heeded. A mode set fills in that state for the
 * later calls.
 */
#include "bios/video_bios.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "bios/bios_data_area.h"
#include "bios/rom_area.h"
#include "bios/video_modes.h"
#include "bios/video_screen.h"
#include "devices/guest_bytes.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"

namespace {

constexpr std::uint32_t FONT_VECTOR = 0x43 * 4;
// The video BIOS's own 8x14 table, beside the ROM area's fonts: 3,584 bytes.
constexpr std::uint16_t FONT_8X14 = 0xC000;
// The guest time one DAC byte takes the BIOS's loop of OUTs to the adapter, in PIT
// ticks (about 0.84 us): a block of entries is as long as writing or reading it.
constexpr std::uint64_t DAC_BYTE_TICKS = 1;

// What the helpers of one call share. It holds references, so a change a helper makes to regs is
// at once the caller's.
struct Call {
    std::uint8_t* memory;
    Vga& vga;
    ServiceRegisters& regs;

    const VideoMode& mode() const
    {
        // The guest can write any number to the data area, so one that is not in the mode table
        // falls back to mode 3. The second lookup is dereferenced unchecked: the table has to keep
        // its entry for 03h.
        const VideoMode* m = find_video_mode(memory[bda::VIDEO_MODE]);
        return m != nullptr ? *m : *find_video_mode(0x03);
    }
    VideoScreen screen() const { return VideoScreen(vga, memory, mode()); }
    // The mask keeps the page within the eight cursor words of the data area, two bytes each with
    // the column first.
    int active_page() const { return memory[bda::ACTIVE_PAGE] & 7; }
    int column(int page) const { return memory[bda::CURSOR_POSITION + 2 * page]; }
    int row(int page) const { return memory[bda::CURSOR_POSITION + 2 * page + 1]; }
    std::uint32_t at_es(std::uint16_t offset, std::uint32_t k = 0) const
    {
        // The sum wraps at the end of guest memory, so a block that starts near the top goes on at
        // address 0 and the index stays within the array.
        return (linear_address(regs.es, offset) + k) % GUEST_MEMORY_BYTES;
    }
};

void set_crtc(Vga& vga, int index, int value) { vga.registers().crtc[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value); }

// The CRTC's cursor follows the active page's cursor in text modes.
void place_cursor(Call& c, int page, int column, int row)
{
    // Each page remembers its own cursor, but the CRTC has one: a page that is not shown only has
    // its position stored, and set_page brings it to the CRTC later.
    c.memory[bda::CURSOR_POSITION + 2 * page] = static_cast<std::uint8_t>(column);
    c.memory[bda::CURSOR_POSITION + 2 * page + 1] = static_cast<std::uint8_t>(row);
    if (page != c.active_page())
        return;
    const VideoMode& mode = c.mode();
    // The CRTC counts character cells, not bytes, hence half of page_size. With a page_size of
    // 4096 and 80 columns, page 1, row 2, column 5 is 2048 + 160 + 5 = 2213 = 8A5h, so register
    // 0Eh gets 08h and 0Fh gets A5h.
    const int offset = page * mode.page_size / 2 + row * mode.columns + column;
    set_crtc(c.vga, 0x0E, offset >> 8);
    set_crtc(c.vga, 0x0F, offset & 0xFF);
}

// The CGA's 8-line cursor shapes are scaled to taller cells, as the VGA BIOS's cursor
// emulation does: a shape in lines 6-7 becomes the cell's two lines above the last.
void set_cursor_shape(Call& c, int start, int end)
{
    const int height = c.memory[bda::CHARACTER_HEIGHT];
    // Bit 5 of start switches the cursor off, and such a shape must reach the CRTC as it is. Lines
    // of 8 and above are already meant for a tall cell and are not scaled either.
    const bool emulated = height > 8 && (start & 0x1F) < 8 && end < 8 && (start & 0x20) == 0;
    if (emulated) {
        // In a cell of 16 lines, 6-7 becomes 13-14, the half block 4-7 becomes 8-14 and the full
        // block 0-7 becomes 0-14.
        start = start >= 6 ? height - 3 : start * height / 8;
        end = end >= 6 ? height - 2 : end * height / 8;
    }
    set_crtc(c.vga, 0x0A, start);
    set_crtc(c.vga, 0x0B, end);
}

void set_font_vector(std::uint8_t* memory, std::uint16_t segment, std::uint16_t offset)
{
    // An interrupt vector holds the offset in its first word and the segment in its second.
    store_word(memory, FONT_VECTOR, offset);
    store_word(memory, FONT_VECTOR + 2, segment);
}

// The data area is filled in before the cursor is placed, because place_cursor takes the columns
// and page size from the mode recorded there. The other way round it would reckon with the old
// mode.
ServiceOutcome set_mode(Call& c)
{
    const VideoMode* mode = find_video_mode(c.regs.al());
    if (mode == nullptr)
        return ServiceOutcome::done;  // a mode the BIOS does not know changes nothing
    // Bit 7 of AL only asks to keep the display memory. find_video_mode has ignored it, so 83h is
    // mode 3 without the clearing.
    program_video_mode(c.vga, *mode, (c.regs.al() & 0x80) != 0);
    bda_set_video_mode(c.memory, {mode->number, mode->columns, mode->rows, mode->char_height, mode->page_size,
                                  static_cast<std::uint16_t>((mode->misc & 1) != 0 ? 0x3D4 : 0x3B4)});
    // Graphics modes draw text with the ROM font of their cell height.
    set_font_vector(c.memory, rom::SEGMENT,
                    mode->char_height == 8 ? rom::FONT_8X8 : mode->char_height == 14 ? FONT_8X14 : rom::FONT_8X16);
    place_cursor(c, 0, 0, 0);
    return ServiceOutcome::done;
}

// Wraps at the right edge but not at the bottom: row may come back equal to mode.rows, and the
// caller has to deal with it. teletype scrolls then, write_characters stops.
void advance_cursor(const Call& c, int& column, int& row)
{
    const VideoMode& mode = c.mode();
    if (++column >= mode.columns) {
        column = 0;
        ++row;
    }
}

// CR, LF, BS and BEL move the cursor or do nothing; anything else is written in the
// cursor's cell (text: keeping its attribute; graphics: in colour) and the cursor moves
// on. Below the last row the page scrolls up one row.
void teletype(Call& c, std::uint8_t character, std::uint8_t colour, int page, std::optional<std::uint8_t> attribute)
{
    // The cursor is worked on in local copies and stored once at the end, after a possible scroll
    // has brought the row back into the page.
    VideoScreen screen = c.screen();
    const VideoMode& mode = c.mode();
    int column = c.column(page), row = c.row(page);
    switch (character) {
    case 0x07: break;
    case 0x08:
        // A backspace stops at column 0; it neither goes back to the row above nor erases the cell
        // it moves to.
        if (column > 0)
            --column;
        break;
    case 0x0D: column = 0; break;
    case 0x0A: ++row; break;
    default:
        if (mode.graphics_mode())
            screen.put_cell(page, column, row, {character, colour}, true);
        else
            screen.put_cell(page, column, row, {character, attribute.value_or(0)}, attribute.has_value());
        advance_cursor(c, column, row);
        break;
    }
    if (row >= mode.rows) {
        // The new row takes the attribute found in the last row at the cursor's column, read
        // before the scroll moves it. In 80x25, a character in the last cell moves the cursor to
        // column 0 of row 25, so the fill comes from column 0 of row 24, and the cursor ends on
        // row 24.
        const std::uint8_t fill = mode.graphics_mode() ? 0 : screen.get_cell(page, column, mode.rows - 1).attribute;
        screen.scroll(page, 0, 0, mode.rows - 1, mode.columns - 1, 1, fill, true);
        row = mode.rows - 1;
    }
    place_cursor(c, page, column, row);
}

void write_characters(Call& c, bool with_attribute)
{
    VideoScreen screen = c.screen();
    const VideoMode& mode = c.mode();
    // BH names a page only in text modes; in graphics modes the cells go to page 0.
    const int page = mode.graphics_mode() ? 0 : c.regs.bh() & 7;
    int column = c.column(page), row = c.row(page);
    // The cursor moves only in the local copies, so the caller's stays where it was. Writing wraps
    // from row to row but never scrolls: at column 70 of the last row of 80x25, CX = 20 writes 10
    // cells and ends.
    for (std::uint16_t n = 0; n < c.regs.cx && row < mode.rows; ++n) {
        screen.put_cell(page, column, row, {c.regs.al(), c.regs.bl()}, with_attribute || mode.graphics_mode());
        advance_cursor(c, column, row);
    }
}

ServiceOutcome palette_function(Call& c);
ServiceOutcome font_function(Call& c);
ServiceOutcome write_string(Call& c);

ServiceOutcome scroll(Call& c, bool up)
{
    const VideoMode& mode = c.mode();
    const std::uint8_t fill = c.regs.bh();
    // CH and CL are the top row and left column, DH and DL the bottom row and right column, both
    // inclusive. AL = 0 blanks the whole window, which VideoScreen::scroll sees to.
    c.screen().scroll(mode.graphics_mode() ? 0 : c.active_page(), c.regs.cx >> 8, c.regs.cx & 0xFF, c.regs.dx >> 8,
                      c.regs.dx & 0xFF, c.regs.al(), fill, up);
    return ServiceOutcome::done;
}

ServiceOutcome set_page(Call& c)
{
    const VideoMode& mode = c.mode();
    const int page = c.regs.al() & 7;
    // In these modes the request is ignored, and the active page and display start stay as they
    // are.
    if (mode.kind == ModeKind::linear_256 || mode.kind == ModeKind::cga_4_colour || mode.kind == ModeKind::cga_2_colour)
        return ServiceOutcome::done;
    // The active page has to be stored before place_cursor runs below, which moves the CRTC's
    // cursor only for the page that is active.
    c.memory[bda::ACTIVE_PAGE] = static_cast<std::uint8_t>(page);
    store_word(c.memory, bda::PAGE_START, static_cast<std::uint16_t>(page * mode.page_size));
    // PAGE_START is in bytes of the CPU's window, while the CRTC counts cells in text modes and
    // bytes of a plane in graphics modes. With a page_size of 4096, text page 1 has PAGE_START
    // 4096 and a CRTC start of 2048.
    const int start = mode.graphics_mode() ? page * mode.page_size : page * mode.page_size / 2;
    set_crtc(c.vga, 0x0C, (start >> 8) & 0xFF);
    set_crtc(c.vga, 0x0D, start & 0xFF);
    place_cursor(c, page, c.column(page), c.row(page));
    return ServiceOutcome::done;
}

// BH = 0: the border (and the background of the CGA modes) BL; BH = 1: CGA palette BL.
ServiceOutcome border_and_palette(Call& c)
{
    VgaRegisters& r = c.vga.registers();
    const VideoMode& mode = c.mode();
    if (c.regs.bh() == 0) {
        // The intensity bit moves from bit 3 to bit 4, so BL = 9 gives 11h.
        const std::uint8_t colour = static_cast<std::uint8_t>((c.regs.bl() & 0x07) | (c.regs.bl() & 0x08) << 1);
        r.attribute[0x11] = colour;
        if (mode.kind == ModeKind::cga_4_colour || mode.number == 0x06)
            r.attribute[0] = colour;
    } else if (mode.kind == ModeKind::cga_4_colour) {
        // Colours 1 to 3 become 13h, 15h, 17h when bit 0 of BL is set and 12h, 14h, 16h when it is
        // clear. Colour 0 is left alone, as it is the background that BH = 0 sets.
        const std::uint8_t base = (c.regs.bl() & 1) != 0 ? 0x13 : 0x12;
        for (int k = 1; k < 4; ++k)
            r.attribute[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(base + 2 * (k - 1));
    }
    return ServiceOutcome::done;
}

}  // namespace

// Dispatches on AH. A call that has nothing to do still returns done; unsupported is kept for
// functions that are not provided, since the CPU reports it like an unknown opcode.
ServiceOutcome video_bios_call(std::uint8_t* memory, Vga& vga, ServiceRegisters& regs)
{
    Call c{memory, vga, regs};
    switch (regs.ah()) {
    case 0x00:
        return set_mode(c);
    case 0x01:
        // The shape is stored as the caller gave it, end line in the low byte, and only the CRTC
        // gets the scaled lines. Function 03h thus returns the same CX that 01h was given, apart
        // from the masked bits.
        memory[bda::CURSOR_SHAPE] = static_cast<std::uint8_t>(regs.cx & 0x1F);
        memory[bda::CURSOR_SHAPE + 1] = static_cast<std::uint8_t>((regs.cx >> 8) & 0x3F);
        set_cursor_shape(c, (regs.cx >> 8) & 0x3F, regs.cx & 0x1F);
        return ServiceOutcome::done;
    case 0x02:
        place_cursor(c, regs.bh() & 7, regs.dx & 0xFF, regs.dx >> 8);
        return ServiceOutcome::done;
    case 0x03:
        // The column is the low byte of the stored pair, so one word load gives DH = row and DL =
        // column.
        regs.dx = load_word(memory, bda::CURSOR_POSITION + 2u * (regs.bh() & 7u));
        regs.cx = static_cast<std::uint16_t>(memory[bda::CURSOR_SHAPE + 1] << 8 | memory[bda::CURSOR_SHAPE]);
        return ServiceOutcome::done;
    case 0x05:
        return set_page(c);
    case 0x06:
    case 0x07:
        return scroll(c, regs.ah() == 0x06);
    case 0x08: {
        const int page = regs.bh() & 7;
        // In graphics modes get_cell returns zeros, so AX is 0 there: characters are not
        // recognised from their pixels.
        const Cell cell = c.screen().get_cell(page, c.column(page), c.row(page));
        regs.ax = static_cast<std::uint16_t>(cell.attribute << 8 | cell.character);
        return ServiceOutcome::done;
    }
    case 0x09:
    case 0x0A:
        write_characters(c, regs.ah() == 0x09);
        return ServiceOutcome::done;
    case 0x0B:
        return border_and_palette(c);
    case 0x0C:
        // Bit 7 of AL makes put_pixel XOR the colour into the pixel, except in the 256-colour
        // mode, where it belongs to the colour.
        c.screen().put_pixel(regs.bh() & 7, regs.cx, regs.dx, regs.al());
        return ServiceOutcome::done;
    case 0x0D:
        regs.set_al(c.screen().get_pixel(regs.bh() & 7, regs.cx, regs.dx));
        return ServiceOutcome::done;
    case 0x0E: {
        // Teletype output goes to the active page whatever BH says. Without an attribute, text
        // cells keep the one they have, and BL counts only as the colour in graphics modes.
        const int page = c.mode().graphics_mode() ? 0 : c.active_page();
        teletype(c, regs.al(), regs.bl(), page, std::nullopt);
        return ServiceOutcome::done;
    }
    case 0x0F:
        regs.ax = static_cast<std::uint16_t>(memory[bda::VIDEO_COLUMNS] << 8 | memory[bda::VIDEO_MODE]);
        regs.bx = static_cast<std::uint16_t>((regs.bx & 0x00FF) | memory[bda::ACTIVE_PAGE] << 8);
        return ServiceOutcome::done;
    case 0x10:
        return palette_function(c);
    case 0x11:
        return font_function(c);
    case 0x12:
        // Callers tell a provided function by AL = 12h. The calls 30h to 36h are acknowledged that
        // way without changing the adapter, and an unknown BL leaves AL as it was.
        switch (regs.bl()) {
        case 0x10:  // colour, 256 KB, the switches of a VGA on a colour monitor
            regs.bx = 0x0003;
            regs.cx = 0x0009;
            return ServiceOutcome::done;
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        case 0x34:
        case 0x35:
        case 0x36:
            regs.set_al(0x12);
            return ServiceOutcome::done;
        default:
            return ServiceOutcome::done;
        }
    case 0x13:
        return write_string(c);
    case 0x1A:
        if (regs.al() == 0x00)
            regs.bx = 0x0008;  // a VGA with a colour monitor, no second display
        // AL = 1Ah tells the caller that the function exists. Only AL = 00h on entry fills BX.
        regs.set_al(0x1A);
        return ServiceOutcome::done;
    case 0x1B: {
        // The state information: 64 bytes at ES:DI, from the BIOS data area.
        for (std::uint32_t k = 0; k < 64; ++k)
            memory[c.at_es(regs.di, k)] = 0;
        // These 30 bytes land at offsets 4 to 21h, just below the fields set next. Offsets that
        // nothing fills in stay 0 from the clearing above.
        for (std::uint32_t k = 0; k < 30; ++k)
            memory[c.at_es(regs.di, 4 + k)] = memory[bda::VIDEO_MODE + k];
        // The data area holds the number of the last row, so 24 there is reported as 25 rows.
        memory[c.at_es(regs.di, 0x22)] = static_cast<std::uint8_t>(memory[bda::VIDEO_ROWS] + 1);
        memory[c.at_es(regs.di, 0x23)] = memory[bda::CHARACTER_HEIGHT];
        memory[c.at_es(regs.di, 0x25)] = 0x08;
        regs.set_al(0x1B);
        return ServiceOutcome::done;
    }
    case 0x4F:
        return ServiceOutcome::done;  // no VBE: AL stays what it was, not 4Fh
    default:
        return ServiceOutcome::unsupported;
    }
}

namespace {

// AH = 13h: CX characters from ES:BP at row DH, column DL of page BH; AL bit 0 moves
// the cursor after them, bit 1 says the string alternates characters and attributes.
ServiceOutcome write_string(Call& c)
{
    const int page = c.regs.bh() & 7;
    const int saved_column = c.column(page), saved_row = c.row(page);
    const bool attributes = (c.regs.al() & 2) != 0;
    // teletype writes at the page's stored cursor, so the start position has to be stored before
    // the first character.
    place_cursor(c, page, c.regs.dx & 0xFF, c.regs.dx >> 8);
    std::uint32_t at = 0;
    for (std::uint16_t n = 0; n < c.regs.cx; ++n) {
        const std::uint8_t character = c.memory[c.at_es(c.regs.bp, at++)];
        std::uint8_t attribute = c.regs.bl();
        // The attribute byte is consumed for control characters too; skipping it would put the
        // rest of the string out of step by one byte.
        if (attributes)
            attribute = c.memory[c.at_es(c.regs.bp, at++)];
        const bool control = character == 0x07 || character == 0x08 || character == 0x0A || character == 0x0D;
        teletype(c, character, attribute, page, control ? std::nullopt : std::optional<std::uint8_t>(attribute));
    }
    // The old position is put back as it was, even if the string has scrolled the page meanwhile.
    if ((c.regs.al() & 1) == 0)
        place_cursor(c, page, saved_column, saved_row);
    return ServiceOutcome::done;
}

void write_dac(std::uint8_t index, const std::uint8_t* rgb, std::uint32_t count)
{
    // The index is written once; the DAC then takes red, green and blue in turn and moves on to
    // the next entry after each three bytes.
    dac_port_write(0x3C8, index);
    for (std::uint32_t n = 0; n < count * 3; ++n)
        dac_port_write(0x3C9, rgb[n]);
}

void read_dac(std::uint8_t index, std::uint8_t* rgb, std::uint32_t count)
{
    // Reading has its own index port, 3C7h, and steps through the entries in the same way.
    dac_port_write(0x3C7, index);
    for (std::uint32_t n = 0; n < count * 3; ++n)
        rgb[n] = dac_port_read(0x3C9);
}

ServiceOutcome palette_function(Call& c)
{
    ServiceRegisters& regs = c.regs;
    VgaRegisters& r = c.vga.registers();
    const std::uint32_t table = linear_address(regs.es, regs.dx);
    // Blocks of CX entries at ES:DX; one that would run past 1 MB is refused.
    const bool block = regs.al() == 0x12 || regs.al() == 0x17;
    // The block calls use a plain pointer into guest memory and cannot wrap as at_es does, so the
    // end is checked first. A block may end exactly at the top: from FFFFDh one entry fits, two
    // are refused.
    if (block && table + regs.cx * 3u > GUEST_MEMORY_BYTES)
        return ServiceOutcome::unsupported;
    switch (regs.al()) {
    case 0x00:
        if (regs.bl() < 0x10)
            r.attribute[regs.bl()] = regs.bh() & 0x3F;
        return ServiceOutcome::done;
    case 0x01: r.attribute[0x11] = regs.bh(); return ServiceOutcome::done;
    case 0x02:
        // The table has 17 bytes: the 16 palette registers, then the border.
        for (std::uint32_t k = 0; k < 16; ++k)
            r.attribute[k] = c.memory[c.at_es(regs.dx, k)] & 0x3F;
        r.attribute[0x11] = c.memory[c.at_es(regs.dx, 16)];
        return ServiceOutcome::done;
    case 0x03:
        // Bit 3 of the attribute mode register chooses what a text attribute's bit 7 means:
        // blinking when set, a bright background when clear.
        r.attribute[0x10] = static_cast<std::uint8_t>((r.attribute[0x10] & ~0x08) | (regs.bl() & 1) << 3);
        return ServiceOutcome::done;
    case 0x07:
        if (regs.bl() <= 0x14)
            regs.bx = static_cast<std::uint16_t>((regs.bx & 0x00FF) | r.attribute[regs.bl()] << 8);
        return ServiceOutcome::done;
    case 0x08: regs.bx = static_cast<std::uint16_t>((regs.bx & 0x00FF) | r.attribute[0x11] << 8); return ServiceOutcome::done;
    case 0x09:
        for (std::uint32_t k = 0; k < 16; ++k)
            c.memory[c.at_es(regs.dx, k)] = r.attribute[k];
        c.memory[c.at_es(regs.dx, 16)] = r.attribute[0x11];
        return ServiceOutcome::done;
    case 0x10: {
        // The colour comes as DH red, CH green and CL blue, and 15h returns it in the same
        // registers.
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(regs.dx >> 8), static_cast<std::uint8_t>(regs.cx >> 8),
                                     static_cast<std::uint8_t>(regs.cx)};
        write_dac(regs.bl(), rgb, 1);
        return ServiceOutcome::done;
    }
    case 0x12:
        write_dac(regs.bl(), c.memory + table, regs.cx);
        // The guest's clock is charged per byte: a full table of 256 entries costs 768 ticks.
        regs.work_ticks += regs.cx * 3u * DAC_BYTE_TICKS;
        return ServiceOutcome::done;
    case 0x13:
        // BL = 0 chooses how the DAC is divided, into 4 blocks of 64 or 16 blocks of 16; any other
        // BL selects the block. With 64-entry blocks only two bits count, in bits 2-3 of the
        // register, so BH = 3 gives 0Ch.
        if (regs.bl() == 0)
            r.attribute[0x10] = static_cast<std::uint8_t>((r.attribute[0x10] & 0x7F) | (regs.bh() & 1) << 7);
        else
            r.attribute[0x14] = static_cast<std::uint8_t>(r.palette_bits_54() ? regs.bh() & 0x0F : (regs.bh() & 3) << 2);
        return ServiceOutcome::done;
    case 0x15: {
        std::uint8_t rgb[3];
        read_dac(regs.bl(), rgb, 1);
        regs.dx = static_cast<std::uint16_t>((regs.dx & 0x00FF) | rgb[0] << 8);
        regs.cx = static_cast<std::uint16_t>(rgb[1] << 8 | rgb[2]);
        return ServiceOutcome::done;
    }
    case 0x17:
        read_dac(regs.bl(), c.memory + table, regs.cx);
        regs.work_ticks += regs.cx * 3u * DAC_BYTE_TICKS;
        return ServiceOutcome::done;
    case 0x18: return ServiceOutcome::done;  // the pel mask stays FFh
    case 0x19: regs.bx = static_cast<std::uint16_t>((regs.bx & 0xFF00) | 0xFF); return ServiceOutcome::done;
    case 0x1A:
        regs.bx = static_cast<std::uint16_t>(r.colour_select() << 8 | (r.palette_bits_54() ? 1 : 0));
        return ServiceOutcome::done;
    case 0x1B: {
        // Sums to greys: 30 % red, 59 % green, 11 % blue.
        for (std::uint32_t k = 0; k < regs.cx; ++k) {
            // The cast drops BH and wraps the index after 255 to 0.
            const auto entry = static_cast<std::uint8_t>(regs.bx + k);
            std::uint8_t rgb[3];
            read_dac(entry, rgb, 1);
            // The weights add up to 100 and the 50 rounds to nearest: pure red 63 gives (1890 +
            // 50) / 100 = 19, and white 63 stays 63.
            const auto grey = static_cast<std::uint8_t>((rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11 + 50) / 100);
            const std::uint8_t out[3] = {grey, grey, grey};
            write_dac(entry, out, 1);
        }
        return ServiceOutcome::done;
    }
    default:
        return ServiceOutcome::unsupported;
    }
}

// Text-mode loads put the font into plane 2; AL 10h-14h also set the cell height, rows
// and cursor from it. Graphics-mode loads (20h-24h) point INT 43h at the table.
ServiceOutcome font_function(Call& c)
{
    ServiceRegisters& regs = c.regs;
    const std::uint8_t function = regs.al();
    int height = 0;
    const std::uint8_t* glyphs = nullptr;
    int first = 0, count = 256;
    std::vector<std::uint8_t> user;
    // Clearing bit 4 joins 10h-14h with 00h-04h. The functions from 20h up match no case here and
    // leave height at 0, which sends them to the second switch.
    switch (function & 0xEF) {
    case 0x00: {
        // The caller's font is copied out byte by byte, since it may wrap at the end of guest
        // memory while load_font wants one unbroken array. BH is the bytes per glyph, with 0 taken
        // as 16.
        height = regs.bh() != 0 ? regs.bh() : 16;
        first = regs.dx;
        count = regs.cx;
        user.resize(static_cast<std::size_t>(count * height));
        for (std::size_t k = 0; k < user.size(); ++k)
            user[k] = c.memory[c.at_es(regs.bp, static_cast<std::uint32_t>(k))];
        glyphs = user.data();
        break;
    }
    case 0x01: height = 14; break;
    case 0x02: height = 8; break;
    case 0x04: height = 16; break;
    case 0x03:
        c.vga.registers().sequencer[3] = regs.bl();
        return ServiceOutcome::done;
    default:
        break;
    }
    if (height != 0) {
        if (glyphs == nullptr)
            glyphs = rom_font(height);
        load_font(c.vga, glyphs, height, first, count, regs.bl() & 7);
        if ((function & 0x10) != 0 && !c.mode().graphics_mode()) {
            VgaRegisters& r = c.vga.registers();
            r.crtc[9] = static_cast<std::uint8_t>((r.crtc[9] & 0xE0) | (height - 1));
            r.crtc[0x0A] = static_cast<std::uint8_t>(height - 3);
            r.crtc[0x0B] = static_cast<std::uint8_t>(height - 2);
            // The picture keeps its scan lines and the rows follow: 400 lines of 8-line cells make
            // 50 rows, stored as 49.
            const int rows = (c.vga.registers().displayed_lines()) / height;
            c.memory[bda::VIDEO_ROWS] = static_cast<std::uint8_t>(rows - 1);
            store_word(c.memory, bda::CHARACTER_HEIGHT, static_cast<std::uint16_t>(height));
        }
        c.vga.registers_changed();
        return ServiceOutcome::done;
    }
    switch (function) {
    case 0x20:
        store_word(c.memory, 0x1F * 4, regs.bp);
        store_word(c.memory, 0x1F * 4 + 2, regs.es);
        return ServiceOutcome::done;
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24: {
        // The defaults are those of 24h, the 8x16 font. 21h takes the caller's table at ES:BP with
        // CX bytes per glyph.
        std::uint16_t segment = rom::SEGMENT, offset = rom::FONT_8X16, cell = 16;
        if (function == 0x21) {
            segment = regs.es;
            offset = regs.bp;
            cell = regs.cx;
        } else if (function == 0x22) {
            offset = FONT_8X14;
            cell = 14;
        } else if (function == 0x23) {
            offset = rom::FONT_8X8;
            cell = 8;
        }
        set_font_vector(c.memory, segment, offset);
        // draw_glyph uses this height as the distance between glyphs, so it has to change together
        // with the vector.
        store_word(c.memory, bda::CHARACTER_HEIGHT, cell);
        return ServiceOutcome::done;
    }
    case 0x30: {
        // This table belongs to the video BIOS itself, so it is answered here; the other values of
        // BH go to font_information.
        if (regs.bh() == 2 || regs.bh() == 5) {  // 8x14 and 9x14: the same table
            regs.es = rom::SEGMENT;
            regs.bp = FONT_8X14;
            regs.cx = 14;
            regs.dx = static_cast<std::uint16_t>((regs.dx & 0xFF00) | c.memory[bda::VIDEO_ROWS]);
            return ServiceOutcome::done;
        }
        const ServiceOutcome outcome = font_information(c.memory, regs);
        if (outcome == ServiceOutcome::done) {
            // For BH = 0 and 1 the height is the current one from the data area. For other tables
            // CX stays as font_information set it.
            if (regs.bh() <= 1)
                regs.cx = c.memory[bda::CHARACTER_HEIGHT];
            regs.dx = static_cast<std::uint16_t>((regs.dx & 0xFF00) | c.memory[bda::VIDEO_ROWS]);
        }
        return outcome;
    }
    default:
        return ServiceOutcome::unsupported;
    }
}

}  // namespace

void video_bios_start(std::uint8_t* memory, Vga& vga)
{
    // The font goes into the guest's own memory, because INT 43h can point at it and programs may
    // read it there.
    std::copy_n(rom_font(14), 256 * 14, memory + linear_address(rom::SEGMENT, FONT_8X14));
    ServiceRegisters regs;
    // Mode 3 is set through the same entry as a guest's call, with bit 7 of AL clear so that the
    // display memory is cleared.
    regs.ax = 0x0003;
    video_bios_call(memory, vga, regs);
}
