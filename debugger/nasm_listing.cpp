#include "debugger/nasm_listing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace {

// nasm's columns: the line number in six, the address in eight from column 7, the bytes
// from column 16 (a "-" at their end when the next line goes on with them), the macro
// level "<1>" before column 40, the source from column 40.
constexpr std::size_t ADDRESS_COLUMN = 7;
constexpr std::size_t BYTES_COLUMN = 16;
constexpr std::size_t BYTES_WIDTH = 20;  // up to the macro level
constexpr std::size_t SOURCE_COLUMN = 40;

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool is_name_char(char c, bool first)
{
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u) || c == '_' || c == '.' || c == '?' || c == '$' || c == '@' || c == '#' || c == '~')
        return true;
    return !first && std::isdigit(u);
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The words after which a name without a colon is still a label: data and reservations.
bool defines_data(std::string_view word)
{
    static constexpr std::array<std::string_view, 14> words = {"db",   "dw",   "dd",   "dq",   "dt",   "do",  "dy",
                                                               "resb", "resw", "resd", "resq", "rest", "reso", "times"};
    const std::string w = lower(word);
    return std::find(words.begin(), words.end(), w) != words.end();
}

// The label a source line defines: "name:" anywhere, or "name db ..." and the like.
std::optional<std::string> label_of(std::string_view source)
{
    source = trimmed(source);
    std::size_t end = 0;
    while (end < source.size() && is_name_char(source[end], end == 0))
        ++end;
    if (end == 0)
        return std::nullopt;
    const std::string_view name = source.substr(0, end);
    std::string_view rest = source.substr(end);
    if (!rest.empty() && rest.front() == ':')
        return std::string(name);
    rest = trimmed(rest);
    std::size_t word_end = 0;
    while (word_end < rest.size() && is_name_char(rest[word_end], false))
        ++word_end;
    if (word_end > 0 && defines_data(rest.substr(0, word_end)))
        return std::string(name);
    return std::nullopt;
}

// How many bytes the bytes column stands for: two digits a byte ("????" for reserved
// ones), "[..]" and "(..)" around relocated ones, "<rep N>" repeating them.
std::uint32_t byte_count(std::string_view bytes)
{
    std::uint32_t digits = 0;
    std::uint32_t repeat = 1;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] == '<') {
            const std::size_t close = bytes.find('>', k);
            const std::string_view inside = bytes.substr(k + 1, close == std::string_view::npos ? 0 : close - k - 1);
            if (inside.starts_with("rep "))
                repeat = static_cast<std::uint32_t>(std::strtoul(std::string(inside.substr(4)).c_str(), nullptr, 16));
            break;
        }
        if (is_hex(bytes[k]) || bytes[k] == '?')
            ++digits;
    }
    return digits / 2 * repeat;
}

struct ListingLine {
    std::optional<std::uint32_t> address;
    std::string_view bytes;
    std::string_view source;
};

std::optional<ListingLine> split_line(std::string_view line)
{
    if (line.size() < ADDRESS_COLUMN || !std::isdigit(static_cast<unsigned char>(line[5])))
        return std::nullopt;
    ListingLine split;
    const std::string_view address = line.substr(ADDRESS_COLUMN, std::min<std::size_t>(8, line.size() - ADDRESS_COLUMN));
    if (address.size() == 8 && std::all_of(address.begin(), address.end(), is_hex))
        split.address = static_cast<std::uint32_t>(std::strtoul(std::string(address).c_str(), nullptr, 16));
    if (line.size() > BYTES_COLUMN)
        split.bytes = trimmed(line.substr(BYTES_COLUMN, BYTES_WIDTH));
    if (line.size() > SOURCE_COLUMN)
        split.source = line.substr(SOURCE_COLUMN);
    return split;
}

}  // namespace

std::optional<std::uint16_t> NasmListing::label_offset(std::string_view name) const
{
    for (const ListingLabel& label : labels)
        if (label.name == name)
            return label.offset;
    return std::nullopt;
}

std::vector<std::string> NasmListing::labels_at(std::uint16_t offset) const
{
    std::vector<std::string> names;
    for (const ListingLabel& label : labels)
        if (label.offset == offset)
            names.push_back(label.name);
    return names;
}

NasmListing parse_nasm_listing(std::string_view text, std::uint16_t origin)
{
    NasmListing listing;
    std::string global_label;
    std::vector<std::string> waiting;  // labels on lines without bytes: they name the next ones
    std::uint32_t next_address = 0;
    bool continued = false;
    const auto place = [&](std::uint32_t address) {
        for (std::string& name : waiting)
            listing.labels.push_back({std::move(name), static_cast<std::uint16_t>(origin + address)});
        waiting.clear();
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::optional<ListingLine> split = split_line(line);
        if (!split || split->bytes.starts_with("*"))
            continue;  // not a listing line, or nasm's warning under one
        const bool continuation = continued;
        continued = split->bytes.ends_with("-");
        if (continuation)
            continue;
        if (std::optional<std::string> name = label_of(split->source)) {
            if (name->starts_with("..@"))
                name.reset();  // a macro's own label
            else if (name->starts_with("."))
                *name = global_label + *name;
            else
                global_label = *name;
            // A macro's expansion lists the label of its call line again.
            const bool known = name && (std::find(waiting.begin(), waiting.end(), *name) != waiting.end() ||
                                        listing.label_offset(*name));
            if (name && !known)
                waiting.push_back(std::move(*name));
        }
        if (!split->address)
            continue;
        place(*split->address);
        next_address = *split->address + byte_count(split->bytes);
        const std::string_view source = trimmed(split->source);
        if (!source.empty())
            listing.source.emplace(static_cast<std::uint16_t>(origin + *split->address), std::string(source));
    }
    place(next_address);
    return listing;
}
