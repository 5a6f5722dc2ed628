// The guest's source beside its code, when a nasm listing of it was given or lies beside
// it: the listing's labels above the instructions they name, each instruction's source
// line after it, and labels where the console reads an address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "debugger/nasm_listing.h"

// The listing for the guest loaded in code_segment (its offsets are that segment's); a
// file that cannot be read changes nothing and gives false.
bool load_source_listing(const std::string& path, std::uint16_t code_segment);
void forget_source_listing();
bool has_source_listing();
const NasmListing& source_listing();

struct LabelAddress {
    std::uint16_t segment, offset;
};
std::optional<LabelAddress> find_label(std::string_view name);

// A listing line ("...\n") with the labels of its address on lines of their own before
// it and its source line after the text; unchanged without a listing, or where the
// listing has nothing.
std::string with_source(std::uint16_t segment, std::uint16_t offset, const std::string& line);
