/*
 * Reduces a name given by the guest or found on the host to one fixed 11-character form, so that
 * names and search patterns compare character by character. parse_guest_name strips the drive and
 * root prefixes, refuses what directory part remains, then splits at the first dot and packs both
 * halves with packed_part. Host names go through the same parser and are unpacked again to detect
 * a loss. No state is kept between calls.
 */
#include "dos/dos_names.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t BASE_LENGTH = 8, EXTENSION_LENGTH = 3;
constexpr std::size_t LONGEST_PATH = 127;
constexpr std::string_view FORBIDDEN = "\"+,;=[]|<>: ";
constexpr std::array<std::string_view, 12> DEVICES = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                      "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool allowed_character(char c, bool wildcards)
{
    const auto byte = static_cast<unsigned char>(c);
    // The cast matters where char is signed: a byte such as 0x82 would be negative there and be
    // refused as a control character. The blank is forbidden too, so in a packed name it can only
    // be padding.
    if (byte < 0x20 || byte == 0x7F || FORBIDDEN.find(c) != std::string_view::npos)
        return false;
    return wildcards || (c != '*' && c != '?');
}

// One part of the name, cut to length and padded; '*' fills the rest with '?'.
std::optional<std::string> packed_part(std::string_view part, std::size_t length, bool wildcards)
{
    std::string packed;
    for (const char c : part) {
        if (!allowed_character(c, wildcards) || c == '.')
            return std::nullopt;
        if (c == '*') {
            packed.resize(std::max(packed.size(), length), '?');
            break;
        }
        // Characters past the cut are dropped only after the check above, so a forbidden one there
        // still refuses the name.
        if (packed.size() < length)
            packed += upper(c);
    }
    packed.resize(length, ' ');
    return packed;
}

bool device_name(const PackedName& name)
{
    // Only the base is compared, so "NUL.TXT" counts as a device too.
    std::string base = name.substr(0, BASE_LENGTH);
    base.erase(base.find_last_not_of(' ') + 1);
    return std::find(DEVICES.begin(), DEVICES.end(), base) != DEVICES.end();
}

}  // namespace

NameResult parse_guest_name(std::string_view name, bool wildcards)
{
    if (name.size() > LONGEST_PATH)
        return {std::nullopt, dos_error::PATH_NOT_FOUND};
    if (name.size() >= 2 && name[1] == ':') {
        if (upper(name[0]) != 'A' + DOS_CURRENT_DRIVE)
            return {std::nullopt, dos_error::PATH_NOT_FOUND};
        name.remove_prefix(2);
    }
    // The folder is C:'s root: "\NAME" is in it, as ".\NAME" is; any other directory
    // part leaves it or names a folder within it, which the guest does not have.
    if (!name.empty() && (name[0] == '\\' || name[0] == '/'))
        name.remove_prefix(1);
    while (name.size() >= 2 && name[0] == '.' && (name[1] == '\\' || name[1] == '/'))
        name.remove_prefix(2);
    if (name.find_first_of("\\/") != std::string_view::npos)
        return {std::nullopt, dos_error::PATH_NOT_FOUND};
    if (name.empty() || name == "." || name == "..")
        return {std::nullopt, wildcards ? dos_error::NO_MORE_FILES : dos_error::FILE_NOT_FOUND};
    // A second dot lands in the extension, where packed_part refuses it. "NAME." packs just as
    // "NAME" does.
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    const std::optional<std::string> packed_base = packed_part(base, BASE_LENGTH, wildcards);
    const std::optional<std::string> packed_extension = packed_part(extension, EXTENSION_LENGTH, wildcards);
    if (base.empty() || !packed_base || !packed_extension)
        return {std::nullopt, dos_error::PATH_NOT_FOUND};
    PackedName packed = *packed_base + *packed_extension;
    if (device_name(packed))
        return {std::nullopt, dos_error::ACCESS_DENIED};
    return {packed, 0};
}

std::optional<PackedName> packed_host_name(std::string_view host_name)
{
    const NameResult parsed = parse_guest_name(host_name, false);
    // "readme.text" comes back as "README.TEX", 10 characters against 11; a dropped trailing dot
    // shows up the same way.
    if (!parsed.name || unpacked_name(*parsed.name).size() != host_name.size())
        return std::nullopt;  // a part too long, cut: not the same name
    return parsed.name;
}

bool name_matches(const PackedName& pattern, const PackedName& name)
{
    if (pattern.size() != name.size())
        return false;
    // '?' also matches padding, so "A*" finds "A", while "*" alone has a blank extension and finds
    // only names without one.
    for (std::size_t k = 0; k < pattern.size(); ++k)
        if (pattern[k] != '?' && pattern[k] != name[k])
            return false;
    return true;
}

std::string unpacked_name(const PackedName& name)
{
    std::string base = name.substr(0, BASE_LENGTH);
    std::string extension = name.substr(BASE_LENGTH);
    base.erase(base.find_last_not_of(' ') + 1);
    // For a blank extension find_last_not_of gives npos, and npos + 1 wraps to 0, which erases it
    // all.
    extension.erase(extension.find_last_not_of(' ') + 1);
    return extension.empty() ? base : base + "." + extension;
}
