// File names as DOS reads them from a guest on the PC (-x), confined to the one folder
// the guest was loaded from, which is the root of drive C:: an optional "C:" (the only
// drive), then "\" or ".\" at most (no other directory part), an 8.3 name that DOS's rules allow (longer parts cut to 8 and 3 as DOS cuts them, letters
// in upper case), and no device name. A host file is seen only under a name that is
// already such a name when put in upper case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_errors.h"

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
