// A nasm listing (nasm -l) read into what the debugger shows beside the guest's code:
// its labels and its source lines, by the guest offset their bytes start at.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ListingLabel {
    std::string name;  // a local label ".x" under "start" is "start.x"
    std::uint16_t offset;
};

struct NasmListing {
    std::vector<ListingLabel> labels;             // in the order of the source
    std::map<std::uint16_t, std::string> source;  // the source line that emits bytes there

    std::optional<std::uint16_t> label_offset(std::string_view name) const;
    // The labels that name this offset, in the order of the source.
    std::vector<std::string> labels_at(std::uint16_t offset) const;
};

// The listing's addresses count from the start of the section; a .COM's first byte is at
// offset `origin` (100h). Lines that are not listing lines are skipped.
NasmListing parse_nasm_listing(std::string_view text, std::uint16_t origin = 0x100);
