// The nasm listing reader, on listings nasm made of the guests (build/guests/listings).
#include <gtest/gtest.h>

#include <filesystem>

#include "debugger/nasm_listing.h"
#include "tests/support/fixture_files.h"
#include "tests/support/zembo_process.h"

namespace {

NasmListing listing_of(const std::string& guest)
{
    const std::vector<std::uint8_t> bytes =
        read_whole_file(std::filesystem::path(environment("ZEMBO_GUESTS")) / "listings" / (guest + ".lst"));
    return parse_nasm_listing(std::string(bytes.begin(), bytes.end()));
}

TEST(NasmListing, EveryFormOfLabelNamesTheByteAfterIt)
{
    const NasmListing listing = listing_of("listing_forms");
    // start: 100 mov cx (3 bytes), .again 103 inc ax, dec cx, jnz (2), jmp (2), the string of
    // 61 bytes and its 0, then two NOPs from the macro, four 7s, RET.
    const std::pair<const char*, std::uint16_t> expected[] = {
        {"start", 0x100}, {"start.again", 0x103}, {"message", 0x109}, {"finish", 0x147},
        {"table", 0x149}, {"after", 0x14E},
    };
    ASSERT_EQ(listing.labels.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(listing.labels[k].name, expected[k].first);
        EXPECT_EQ(listing.labels[k].offset, expected[k].second) << expected[k].first;
        EXPECT_EQ(listing.label_offset(expected[k].first), expected[k].second);
    }
    EXPECT_FALSE(listing.label_offset(".again"));
    EXPECT_FALSE(listing.label_offset("twice"));
}

TEST(NasmListing, SourceLinesByTheOffsetTheirBytesStartAt)
{
    const NasmListing listing = listing_of("listing_forms");
    EXPECT_EQ(listing.source.at(0x100), "mov cx, 3");
    EXPECT_EQ(listing.source.at(0x103), ".again: inc ax");
    EXPECT_EQ(listing.source.at(0x109).substr(0, 12), "message db \"");
    // The macro's two lines as its body has them, each its own NOP; the string's
    // continuation lines none.
    EXPECT_EQ(listing.source.at(0x147), "%1");
    EXPECT_EQ(listing.source.at(0x148), "%1");
    EXPECT_EQ(listing.source.at(0x149), "table   times 4 db 7");
    EXPECT_EQ(listing.source.at(0x14D), "ret");
    EXPECT_EQ(listing.source.count(0x111), 0u);
    EXPECT_EQ(listing.labels_at(0x147), std::vector<std::string>{"finish"});
}

// An intro's listing: labels alone on their lines, data after the code.
TEST(NasmListing, ReadsAnIntroListing)
{
    const NasmListing listing = listing_of("x_rings");
    EXPECT_EQ(listing.label_offset("rows"), 0x116);
    EXPECT_EQ(listing.label_offset("columns"), 0x119);
    EXPECT_EQ(listing.label_offset("distance"), 0x153);
    EXPECT_EQ(listing.source.at(0x10B), "xor ebp, ebp            ; pixel counter, 32 bits");
}

TEST(NasmListing, OtherTextGivesNothing)
{
    const NasmListing listing = parse_nasm_listing("not a listing\n\n  12\nlabel: db 0\n");
    EXPECT_TRUE(listing.labels.empty());
    EXPECT_TRUE(listing.source.empty());
}

}  // namespace
