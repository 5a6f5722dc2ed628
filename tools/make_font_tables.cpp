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

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int GLYPHS = 256;

// Code page 437's characters as Unicode code points; 0x00 is blank and not checked.
constexpr std::uint16_t CP437[GLYPHS] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E are ASCII, filled in below; 0x7F is the house.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043,
    0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B,
    0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073,
    0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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
