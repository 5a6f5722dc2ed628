// Build step: turns two console fonts of code page 437 (PSF1 or PSF2, gzip-compressed or
// not) into the C++ source of the VGA BIOS's 8x8 and 8x16 character tables.
//
//   make_font_tables FONT8 FONT16 OUTPUT.cpp
//
// FONT8 may be 8 rows high, or 9 rows like the VGA's 9-dot text font, whose ninth row
// only extends line-drawing glyphs downwards; its first 8 rows are then the 8x8 font.
// Each font must carry a Unicode table that places every glyph where code page 437 has
// it, so that a font of another code page is refused here rather than drawn wrongly.
#include <zlib.h>

#include "devices/code_page_437.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int GLYPHS = 256;

constexpr const std::array<std::uint16_t, 256>& CP437 = CODE_PAGE_437;

struct Font {
    int height = 0;
    std::vector<std::uint8_t> glyphs;               // GLYPHS x height bytes
    std::vector<std::vector<std::uint32_t>> chars;  // the code points of each glyph
};

std::vector<std::uint8_t> read_file(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");  // reads uncompressed files unchanged
    if (file == nullptr)
        throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    int got;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = got < 0;
    gzclose(file);
    if (failed)
        throw std::runtime_error("cannot read " + path + ": damaged gzip data");
    return bytes;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// PSF1's table: per glyph, 16-bit code points up to 0xFFFF; 0xFFFE starts combining
// sequences, which are skipped.
void read_psf1_table(const std::vector<std::uint8_t>& b, std::size_t at, int count, Font& font)
{
    for (int glyph = 0; glyph < count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > b.size())
                throw std::runtime_error("the Unicode table ends early");
            const std::uint32_t value = b[at] | b[at + 1] << 8;
            at += 2;
            if (value == 0xFFFF)
                break;
            if (value == 0xFFFE)
                in_sequence = true;
            else if (!in_sequence && glyph < GLYPHS)
                font.chars[glyph].push_back(value);
        }
    }
}

// PSF2's table: per glyph, UTF-8 characters up to 0xFF; 0xFE starts sequences.
void read_psf2_table(const std::vector<std::uint8_t>& b, std::size_t at, int count, Font& font)
{
    for (int glyph = 0; glyph < count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at >= b.size())
                throw std::runtime_error("the Unicode table ends early");
            const std::uint8_t lead = b[at++];
            if (lead == 0xFF)
                break;
            if (lead == 0xFE) {
                in_sequence = true;
                continue;
            }
            const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
            std::uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
            for (int n = 0; n < extra && at < b.size(); ++n)
                value = value << 6 | (b[at++] & 0x3F);
            if (!in_sequence && glyph < GLYPHS)
                font.chars[glyph].push_back(value);
        }
    }
}

Font parse_psf(const std::vector<std::uint8_t>& b)
{
    Font font;
    font.chars.resize(GLYPHS);
    int count = 0;
    std::size_t glyph_bytes = 0;
    std::size_t data = 0;
    bool has_table = false;
    bool psf2 = false;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        count = (b[2] & 0x01) ? 512 : 256;
        has_table = (b[2] & 0x06) != 0;
        font.height = b[3];
        glyph_bytes = font.height;
        data = 4;
    } else if (b.size() >= 32 && le32(b, 0) == 0x864AB572) {
        psf2 = true;
        data = le32(b, 8);
        has_table = le32(b, 12) & 1;
        count = static_cast<int>(le32(b, 16));
        glyph_bytes = le32(b, 20);
        font.height = static_cast<int>(le32(b, 24));
        if (le32(b, 28) != 8)
            throw std::runtime_error("glyphs are " + std::to_string(le32(b, 28)) + " dots wide, not 8");
    } else {
        throw std::runtime_error("not a PSF1 or PSF2 font");
    }
    if (count < GLYPHS)
        throw std::runtime_error("has " + std::to_string(count) + " glyphs, fewer than 256");
    if (glyph_bytes != static_cast<std::size_t>(font.height))
        throw std::runtime_error("glyph size does not match 8 dots by its height");
    const std::size_t table = data + static_cast<std::size_t>(count) * glyph_bytes;
    if (b.size() < table)
        throw std::runtime_error("the glyph data ends early");
    font.glyphs.assign(b.begin() + static_cast<long>(data), b.begin() + static_cast<long>(data + GLYPHS * glyph_bytes));
    if (!has_table)
        throw std::runtime_error("has no Unicode table, so its code page cannot be checked");
    if (psf2)
        read_psf2_table(b, table, count, font);
    else
        read_psf1_table(b, table, count, font);
    return font;
}

void check_code_page_437(const Font& font)
{
    for (int glyph = 1; glyph < GLYPHS; ++glyph) {
        bool found = false;
        for (const std::uint32_t c : font.chars[glyph])
            found = found || c == CP437[glyph];
        if (!found) {
            char message[96];
            std::snprintf(message, sizeof message, "glyph 0x%02X is not U+%04X: not a code page 437 font",
                          glyph, CP437[glyph]);
            throw std::runtime_error(message);
        }
    }
}

// The first rows of each glyph; rows beyond them must be blank or repeat the last row.
std::vector<std::uint8_t> first_rows(const Font& font, int rows)
{
    if (font.height < rows || font.height > rows + 1)
        throw std::runtime_error("glyphs are " + std::to_string(font.height) + " rows high, not " +
                                 std::to_string(rows) + " or " + std::to_string(rows + 1));
    std::vector<std::uint8_t> table;
    for (int glyph = 0; glyph < GLYPHS; ++glyph) {
        const std::uint8_t* rows_of = &font.glyphs[static_cast<std::size_t>(glyph * font.height)];
        if (font.height > rows && rows_of[rows] != 0 && rows_of[rows] != rows_of[rows - 1])
            throw std::runtime_error("glyph " + std::to_string(glyph) +
                                     " draws in its last row: not a font with an extension row");
        table.insert(table.end(), rows_of, rows_of + rows);
    }
    return table;
}

std::vector<std::uint8_t> load_table(const std::string& path, int rows)
{
    try {
        const Font font = parse_psf(read_file(path));
        check_code_page_437(font);
        return first_rows(font, rows);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

void write_table(std::ofstream& out, const char* name, const std::vector<std::uint8_t>& table, int rows)
{
    out << "const std::array<std::uint8_t, " << table.size() << "> " << name << " = {\n";
    for (int glyph = 0; glyph < GLYPHS; ++glyph) {
        char line[16];
        std::snprintf(line, sizeof line, "    /* %02X */", static_cast<unsigned>(glyph));
        out << line;
        for (int row = 0; row < rows; ++row) {
            std::snprintf(line, sizeof line, " 0x%02X,", table[static_cast<std::size_t>(glyph * rows + row)]);
            out << line;
        }
        out << '\n';
    }
    out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FONT8 FONT16 OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<std::uint8_t> font8 = load_table(argv[1], 8);
        const std::vector<std::uint8_t> font16 = load_table(argv[2], 16);
        const auto file_name = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
        std::ofstream out(argv[3]);
        out << "// Made by make_font_tables from the console fonts " << file_name(argv[1]) << " and "
            << file_name(argv[2]) << "; do not edit.\n#include \"bios/vga_fonts.h\"\n\n";
        write_table(out, "FONT_8X8", font8, 8);
        write_table(out, "FONT_8X16", font16, 16);
        out.close();
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "make_font_tables: %s\n", error.what());
        std::remove(argv[3]);
        return 1;
    }
    return 0;
}
