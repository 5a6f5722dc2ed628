// File names as DOS reads them from a guest on the PC (-x), confined to the one folder
// the guest was loaded from: an optional "C:" (the only drive), no directory part, an
// 8.3 name that DOS's rules allow (longer parts cut to 8 and 3 as DOS cuts them, letters
// in upper case), and no device name. A host file is seen only under a name that is
// already such a name when put in upper case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos_error {
constexpr std::uint16_t FILE_NOT_FOUND = 2;
constexpr std::uint16_t PATH_NOT_FOUND = 3;
constexpr std::uint16_t TOO_MANY_OPEN_FILES = 4;
constexpr std::uint16_t ACCESS_DENIED = 5;
constexpr std::uint16_t INVALID_HANDLE = 6;
constexpr std::uint16_t INVALID_ACCESS_CODE = 0x0C;
constexpr std::uint16_t NO_MORE_FILES = 0x12;
}  // namespace dos_error

constexpr std::uint8_t DOS_CURRENT_DRIVE = 2;  // C:

// The 11 characters of a name as DOS's directory holds it: the base padded with blanks
// to 8, then the extension to 3; '?' matches any character in a pattern.
using PackedName = std::string;

struct NameResult {
    std::optional<PackedName> name;
    std::uint16_t error = 0;  // when there is no name
};

// name: the ASCIIZ text as the guest gave it (without its NUL). wildcards: '*' and '?'
// are allowed (a search pattern), '*' filling the rest of its part with '?'.
NameResult parse_guest_name(std::string_view name, bool wildcards);

// The packed form of a host file's name, when the guest can see that file.
std::optional<PackedName> packed_host_name(std::string_view host_name);

bool name_matches(const PackedName& pattern, const PackedName& name);

// "BASE.EXT", or "BASE" without an extension: the name DOS gives back, and creates.
std::string unpacked_name(const PackedName& name);
