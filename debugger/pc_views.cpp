/*
 * Builds the text of three console views: a memory dump, a line of guest time and the state of the
 * x87 unit. Each function returns a string and leaves the printing to its caller. The dump reads
 * guest memory byte by byte, the time line combines the caller's instruction count with
 * pc_time_view, and the x87 block decodes x87_unit.
 */
#include "debugger/pc_views.h"

#include <cstdio>

#include "cpu/engine/memory.h"
#include "cpu/x86/pc_time.h"
#include "cpu/engine/pc_state.h"
#include "cpu/x87/fpu_state.h"
#include "debugger/disasm/instruction_text.h"

namespace {

// Indexed by the value of a Tag, so the order has to follow the x87 tag codes, 0 for valid to 3
// for empty.
constexpr const char* TAG_WORDS[4] = {"valide", "zero", "special", "vide"};
// Indexed by bits 10-11 of the control word; the precision words below are indexed by bits 8-9,
// where 01 is the reserved code.
constexpr const char* ROUNDING_WORDS[4] = {"au plus proche", "vers -inf", "vers +inf", "vers zero"};
constexpr const char* PRECISION_WORDS[4] = {"24 bits", "reservee", "53 bits", "64 bits"};
// Bits 0-5 of the status word (the exceptions) and of the control word (their masks).
constexpr const char* EXCEPTION_NAMES[6] = {"IE", "DE", "ZE", "OE", "UE", "PE"};
constexpr const char* MASK_NAMES[6] = {"IM", "DM", "ZM", "OM", "UM", "PM"};

// A word of 0005 gives "IE ZE" with the exception names; bits above 5 are ignored, so a whole
// status or control word can be passed.
std::string bit_names(std::uint16_t word, const char* const (&names)[6])
{
    std::string text;
    for (unsigned k = 0; k < 6; ++k)
        if ((word >> k) & 1)
            text += std::string(text.empty() ? "" : " ") + names[k];
    return text.empty() ? "aucune" : text;
}

// The register contents are not compared: with all tags at empty (FFFF) they hold no value to
// show.
bool as_fninit_leaves_it(const FpuState& x)
{
    return x.tags == 0xFFFF && x.status == 0 && x.control == fcw::AFTER_INIT;
}

}  // namespace

std::string memory_dump(std::uint16_t segment, std::uint16_t offset, unsigned lines)
{
    std::string text;
    for (unsigned line = 0; line < lines; ++line) {
        // Both this cast and the one on each byte wrap at 64K: a line starting at FFF8 shows
        // FFF8-FFFF, then 0000-0007 of the same segment.
        const auto start = static_cast<std::uint16_t>(offset + 16 * line);
        std::string bytes, characters;
        for (unsigned k = 0; k < 16; ++k) {
            const std::uint8_t b = read_byte(linear_address(segment, static_cast<std::uint16_t>(start + k)));
            bytes += hex_digits(b, 2) + " ";
            characters += b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
        }
        text += hex_digits(segment, 4) + ":" + hex_digits(start, 4) + "  " + bytes + " " + characters + "\n";
    }
    return text;
}

std::string pc_time_line(std::uint64_t instructions)
{
    // Taken once, so that the time, frame and scanline on the line belong to the same moment.
    // 1234567 microseconds print as 1234.567 ms.
    const PcTimeView now = pc_time_view();
    char line[160];
    std::snprintf(line, sizeof line, "Instructions=%llX (%llu) Temps=%llu.%03llu ms Trame=%llu Ligne=%u\n",
                  static_cast<unsigned long long>(instructions), static_cast<unsigned long long>(instructions),
                  static_cast<unsigned long long>(now.microseconds / 1000),
                  static_cast<unsigned long long>(now.microseconds % 1000), static_cast<unsigned long long>(now.frame),
                  static_cast<unsigned>(now.scanline));
    return line;
}

std::string x87_block()
{
    const FpuState& x = x87_unit;
    if (as_fninit_leaves_it(x))
        return "";
    const std::uint16_t sw = x.status;
    const std::uint16_t cw = x.control;
    char line[200];
    // C3 is bit 14, apart from C2-C0 in bits 10-8, because TOP occupies bits 11-13 between them.
    std::snprintf(line, sizeof line, "x87 SW=%04X TOP=%u C3=%u C2=%u C1=%u C0=%u exceptions=%s%s%s\n", sw, fpu_top(x),
                  (sw >> 14) & 1, (sw >> 10) & 1, (sw >> 9) & 1, (sw >> 8) & 1, bit_names(sw, EXCEPTION_NAMES).c_str(),
                  (sw & fsw::SF) != 0 ? " SF" : "", (sw & fsw::ES) != 0 ? " ES" : "");
    std::string text = line;
    std::snprintf(line, sizeof line, "x87 CW=%04X arrondi %s, precision %s, masques=%s\n", cw,
                  ROUNDING_WORDS[(cw >> 10) & 3], PRECISION_WORDS[(cw >> 8) & 3], bit_names(cw, MASK_NAMES).c_str());
    text += line;
    for (unsigned i = 0; i < 8; ++i) {
        // ST(i) counts from TOP, while tags and values are kept by physical register, so the index
        // is converted before either is read.
        const unsigned r = physical_index(x, i);
        const Tag tag = physical_tag(x, r);
        if (tag == Tag::empty)
            std::snprintf(line, sizeof line, "%sST%u=%s", i == 0 ? "" : " ", i, TAG_WORDS[3]);
        else
            std::snprintf(line, sizeof line, "%sST%u=%.10Lg (%s)", i == 0 ? "" : " ", i, x.registers[r],
                          TAG_WORDS[static_cast<unsigned>(tag)]);
        text += line;
    }
    return text + "\n";
}
