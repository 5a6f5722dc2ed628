/*
 * Holds one parsed listing with the segment it belongs to, and weaves its labels and source lines
 * into disassembly text. Loading sets both values together. An address given with another segment
 * is first turned into an offset of the listing's own segment.
 */
#include "debugger/source_view.h"

#include <fstream>
#include <sstream>

#include "cpu/engine/memory.h"

namespace {

std::optional<NasmListing> listing;
std::uint16_t listing_segment = 0;

// The source column starts here unless the instruction's text is longer.
constexpr std::size_t SOURCE_COLUMN = 48;

// The offset in the listing's segment that names the same byte, if that segment reaches it.
std::optional<std::uint16_t> listing_offset(std::uint16_t segment, std::uint16_t offset)
{
    const std::uint32_t linear = linear_address(segment, offset);
    // With the listing at segment 1000, 1010:0005 is linear 10105, less 10000, so offset 0105. A
    // distance above FFFF is outside the segment.
    const std::uint32_t from = wrap_address(linear - linear_address(listing_segment, 0));
    if (from > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(from);
}

}  // namespace

bool load_source_listing(const std::string& path, std::uint16_t code_segment)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    listing = parse_nasm_listing(text.str());
    listing_segment = code_segment;
    return true;
}

void forget_source_listing() { listing.reset(); }

bool has_source_listing() { return listing.has_value(); }

const NasmListing& source_listing()
{
    // Static, so the reference outlives the call when no listing is loaded.
    static const NasmListing none;
    return listing ? *listing : none;
}

std::optional<LabelAddress> find_label(std::string_view name)
{
    if (!listing)
        return std::nullopt;
    if (const std::optional<std::uint16_t> offset = listing->label_offset(name))
        return LabelAddress{listing_segment, *offset};
    return std::nullopt;
}

std::string with_source(std::uint16_t segment, std::uint16_t offset, const std::string& line)
{
    if (!listing || line.empty())
        return line;
    const std::optional<std::uint16_t> at = listing_offset(segment, offset);
    if (!at)
        return line;
    std::string out;
    for (const std::string& name : listing->labels_at(*at))
        out += "           " + name + ":\n";
    const auto source = listing->source.find(*at);
    if (source == listing->source.end())
        return out + line;
    // The last character is dropped as the newline, so the line must end with one. A text of 20
    // characters is padded to 48, one of 60 to 61, which keeps a space before the semicolon.
    std::string text = line.substr(0, line.size() - 1);
    text.resize(std::max(SOURCE_COLUMN, text.size() + 1), ' ');
    return out + text + "; " + source->second + "\n";
}
