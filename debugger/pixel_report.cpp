/*
 * Explains one pixel of the picture: its colour, the video memory it comes from and the writes
 * that produced it. pixel_facts gathers the facts, pixel_text words them, and report_pixel prints
 * them before passing the pixel's bytes and its DAC entry to list_or_replay. A null pc_vga selects
 * the subset machine, whose memory layout is fixed; otherwise the place is worked out from the
 * VGA's registers.
 */
#include "debugger/pixel_report.h"

#include <cstdio>
#include <vector>

#include "cpu/engine/memory.h"
#include "cpu/engine/write_log.h"
#include "debugger/console_reads.h"
#include "debugger/debug_point_texts.h"
#include "debugger/who_wrote.h"
#include "devices/vga/shown_picture.h"
#include "devices/vga/vga.h"
#include "host/backend.h"
#include "host/host_colour.h"

namespace {

// The subset machine's screen: mode 13h's bytes at A000:y*320+x.
PixelSource subset_place(PicturePoint at)
{
    // With a width of 320, the pixel at x=5, y=2 is at 2*320+5 = 645, or 285h. The range is not
    // checked here: pixel_facts has already refused points outside the picture.
    const auto offset = static_cast<std::uint32_t>(at.y * SCREEN_WIDTH + at.x);
    return {PixelKind::chained_256, offset, 0x01, 0, {VGA_WINDOW_BASE + offset, std::nullopt}};
}

std::string hex(std::uint32_t value, int digits)
{
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// A mask of 05 gives "0 2"; only the four low bits are looked at.
std::string plane_list(std::uint8_t planes)
{
    std::string list;
    for (unsigned p = 0; p < 4; ++p)
        if ((planes & (1u << p)) != 0)
            list += (list.empty() ? "" : " ") + std::to_string(p);
    return list;
}

// "A7DA0 (A000:7DA0)" in the window's segment.
std::string byte_name(std::uint32_t linear)
{
    // Picks the highest of the three segments that starts at or below the address, so B8010 is
    // shown in segment B800 at offset 0010.
    const auto segment = static_cast<std::uint16_t>(linear >= 0xB8000 ? 0xB800 : linear >= 0xB0000 ? 0xB000 : 0xA000);
    return linear_with_offset(linear, segment);
}

// The bytes' part of the report: which bits of which planes, at which plane offset.
std::string place_text(const PixelSource& place)
{
    const std::string at = " en " + hex(place.offset, 4);
    switch (place.kind) {
    case PixelKind::chained_256: return "octet";
    case PixelKind::unchained_256: return "plan " + plane_list(place.planes) + at + " : octet";
    case PixelKind::planar_16:
        return "bit " + std::to_string(place.bit) + " des plans " + plane_list(place.planes) + at + " : octet";
    case PixelKind::cga_2_bits:
        // `bit` is the upper one of the pair: 7 gives "bits 7-6".
        return "bits " + std::to_string(place.bit) + "-" + std::to_string(place.bit - 1) + " du plan " +
               plane_list(place.planes) + at + " : octet";
    case PixelKind::text: return "caractere (plan 0) et attribut (plan 1)" + at + " : octets";
    }
    return {};
}

// The picture the pixel is taken from: the one shown; headless, where the beam draws
// nothing, the one the registers and memory give now.
const VgaFrame& picture_to_look_at()
{
    if (pc_vga == nullptr || host_backend().shows_picture())
        return shown_picture();
    // The redraw is done on this object and not on pc_vga itself. It is static because the
    // function returns a reference to its frame, which the next call overwrites.
    static Vga now;
    now = *pc_vga;
    now.redraw_now();
    return now.shown_frame();
}

}  // namespace

std::optional<PixelFacts> pixel_facts(PicturePoint at)
{
    const VgaFrame& frame = picture_to_look_at();
    // Everything after this relies on the point being inside the frame, first of all the index
    // into `pixels` just below.
    if (at.x < 0 || at.y < 0 || at.x >= frame.width || at.y >= frame.height)
        return std::nullopt;
    PixelFacts facts{at, frame.width, frame.height,
                     frame.pixels[static_cast<std::size_t>(at.y * frame.width + at.x)], frame.colour_at(at.x, at.y),
                     std::nullopt};
    if (pc_vga == nullptr) {
        facts.place = subset_place(at);
        return facts;
    }
    // The registers may have changed since the picture was drawn. When the sizes differ, the place
    // stays empty rather than being computed from the wrong mode, and pixel_text then says that
    // the mode has changed.
    const PictureGeometry now = picture_geometry(pc_vga->registers());
    if (now.width == frame.width && now.height == frame.height)
        facts.place = vga_pixel_source(pc_vga->registers(), at.x, at.y);
    return facts;
}

std::vector<PixelByte> pixel_bytes(const PixelSource& place)
{
    std::vector<PixelByte> bytes;
    // A place has up to two addresses, such as the character and attribute of a text cell. Absent
    // ones are skipped, so the result can be empty when the processor has no address for the
    // pixel.
    for (const std::optional<std::uint32_t>& linear : place.addresses) {
        if (!linear)
            continue;
        std::string where = byte_name(*linear);
        // In unchained modes the same address reaches a byte in each of the four planes, so the
        // address alone would not identify the pixel's byte.
        if (place.kind == PixelKind::unchained_256)
            where += ", plan " + plane_list(place.planes);
        bytes.push_back({*linear, where});
    }
    return bytes;
}

std::string pixel_text(const PixelFacts& facts)
{
    // The colour as the host shows it, printed in parentheses after the DAC's own components.
    const HostColour wide = host_colour(facts.rgb);
    char head[160];
    std::snprintf(head, sizeof head,
                  "Pixel %04X,%04X (%d,%d) de l'image %d x %d : couleur %02X, DAC %02X %02X %02X (%02X %02X %02X)\n",
                  static_cast<unsigned>(facts.at.x), static_cast<unsigned>(facts.at.y), facts.at.x, facts.at.y,
                  facts.width, facts.height, static_cast<unsigned>(facts.colour), static_cast<unsigned>(facts.rgb.red),
                  static_cast<unsigned>(facts.rgb.green), static_cast<unsigned>(facts.rgb.blue),
                  static_cast<unsigned>(wide.red), static_cast<unsigned>(wide.green), static_cast<unsigned>(wide.blue));
    std::string text = head;
    // Two cases end early with different words: no place at all, because the mode has changed, and
    // a place without an address in the processor's window.
    if (!facts.place)
        return text + "Memoire video : le mode a change depuis cette image\n";
    text += "Memoire video : " + place_text(*facts.place);
    const std::vector<PixelByte> bytes = pixel_bytes(*facts.place);
    if (bytes.empty())
        return text + " hors de la fenetre du processeur\n";
    for (std::size_t k = 0; k < bytes.size(); ++k)
        text += (k == 0 ? " " : " et ") + byte_name(bytes[k].linear);
    return text + "\n";
}

void report_pixel(PicturePoint at)
{
    const std::optional<PixelFacts> facts = pixel_facts(at);
    if (!facts) {
        std::printf("Pixel %04X,%04X hors de l'image\n", static_cast<unsigned>(at.x), static_cast<unsigned>(at.y));
        return;
    }
    std::fputs(pixel_text(*facts).c_str(), stdout);
    std::vector<FollowedPlace> places;
    std::vector<bool> is_new;
    // A text cell takes its character and attribute from different planes, so its mask accepts a
    // store to any of the four; other kinds use the pixel's own planes.
    if (facts->place) {
        // A store through a byte's address counts when it reached one of the pixel's planes.
        const std::uint8_t planes = facts->place->kind == PixelKind::text ? 0x0F : facts->place->planes;
        for (const PixelByte& byte : pixel_bytes(*facts->place)) {
            // `is_new` and `places` go together to list_or_replay, so each place needs one entry
            // in both, in the same order.
            is_new.push_back(follow_byte(byte.linear));
            // Captured by value, since the lambda is called after this iteration's `byte` is gone.
            const std::uint32_t linear = byte.linear;
            places.push_back({byte.where, [linear, planes] {
                                  std::vector<LoggedWrite> writes = writes_of(linear);
                                  // With a pixel mask of 02, a write that reached planes 05 is
                                  // dropped and one that reached 06 is kept.
                                  std::erase_if(writes, [&](const LoggedWrite& w) { return (w.planes & planes) == 0; });
                                  return writes;
                              }});
        }
    }
    // The colour's DAC entry is followed even when the memory place is unknown, so there is at
    // least one place to report.
    const std::uint8_t entry = facts->colour;
    is_new.push_back(follow_dac_entry(entry));
    places.push_back({"la couleur " + hex(entry, 2) + " du DAC", [entry] { return dac_writes_of(entry); }, true});
    list_or_replay(places, is_new);
}

void pixel_command()
{
    std::fputs("Pixel (x y) : ", stdout);
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    // A failed first number stops the reading of the second, and the rest of the line is discarded
    // in either case before the result is tested.
    const bool read = read_number_or_end(4, x) && read_number_or_end(4, y);
    discard_rest_of_line();
    if (!read) {
        std::fputs("Pixel illisible\n", stdout);
        return;
    }
    // No range check is needed here: report_pixel answers a point outside the picture with its own
    // message.
    report_pixel({static_cast<int>(x), static_cast<int>(y)});
}
