// What lies behind a pixel of the VGA's picture, checked against the picture itself: a
// byte written through the CPU address the lookup names (with the map mask on the
// planes it names) shows at that pixel once the frame is drawn again, in every kind of
// mode, with the start address, the split screen and panning moved.
#include <gtest/gtest.h>

#include <vector>

#include "devices/vga/vga_pixel_source.h"
#include "tests/support/mode_vga.h"

namespace {

constexpr std::uint16_t SEQUENCER = 0x3C4, CRTC = 0x3D4;

void pan(ModeVga& m, std::uint8_t pixels)
{
    m.vga.io_read(0x3DA, 0);  // the flip-flop to the index
    m.out(0x3C0, 0x33);       // register 13h, the palette still shown
    m.out(0x3C0, pixels);
}

// Writes value through the CPU address with the map mask on planes, and gives the
// pixel's colour index in the frame drawn then.
std::uint8_t written_and_shown(ModeVga& m, std::uint32_t linear, std::uint8_t planes, std::uint8_t value, int x, int y)
{
    const std::uint8_t mask = m.vga.registers().sequencer[2];
    m.out_indexed(SEQUENCER, 2, planes);
    EXPECT_TRUE(m.vga.bus_write(linear, value));
    m.out_indexed(SEQUENCER, 2, mask);
    m.vga.redraw_now();
    return m.colour_at(x, y);
}

PixelSource source_of(const ModeVga& m, int x, int y)
{
    const std::optional<PixelSource> p = vga_pixel_source(m.vga.registers(), x, y);
    EXPECT_TRUE(p.has_value()) << x << "," << y;
    return p.value_or(PixelSource{});
}

const int sample_xs[] = {0, 1, 3, 4, 7, 9, 100, 161, 318, 319};
const int sample_ys[] = {0, 1, 49, 50, 51, 120, 199};

// A 256-colour pixel is its byte: the value written shows as the pixel's colour.
void expect_256_colour_bytes(ModeVga& m, PixelKind kind)
{
    std::uint8_t value = 1;
    for (int y : sample_ys)
        for (int x : sample_xs) {
            const PixelSource p = source_of(m, x, y);
            ASSERT_EQ(p.kind, kind);
            ASSERT_TRUE(p.addresses[0].has_value()) << x << "," << y;
            EXPECT_EQ(written_and_shown(m, *p.addresses[0], p.planes, value, x, y), value) << x << "," << y;
            value = static_cast<std::uint8_t>(value * 5 + 3);
        }
}

TEST(VgaPixelSource, Mode13hWithPanning)
{
    ModeVga m(0x13);
    pan(m, 2);  // one pixel in the 256-colour modes
    expect_256_colour_bytes(m, PixelKind::chained_256);
    EXPECT_EQ(source_of(m, 0, 0).addresses[0], 0xA0001u);
    EXPECT_EQ(source_of(m, 319, 199).addresses[0], 0xA0000u + 199 * 320 + 320) << "the pixel panned in";
}

TEST(VgaPixelSource, ModeXWithStartAddressAndSplitScreen)
{
    ModeVga m(0x13);
    m.out_indexed(SEQUENCER, 4, 0x06);
    m.out_indexed(CRTC, 0x14, 0x00);
    m.out_indexed(CRTC, 0x17, 0xE3);
    // Start 10 rows down; the split at scanline 100 (frame row 50) starts again at 0.
    m.out_indexed(CRTC, 0x0C, (800 >> 8) & 0xFF);
    m.out_indexed(CRTC, 0x0D, 800 & 0xFF);
    m.out_indexed(CRTC, 0x18, 100);
    m.out_indexed(CRTC, 0x07, m.vga.registers().crtc[7] & ~0x10);
    m.out_indexed(CRTC, 0x09, m.vga.registers().crtc[9] & ~0x40);
    expect_256_colour_bytes(m, PixelKind::unchained_256);
    const PixelSource top = source_of(m, 5, 0);
    EXPECT_EQ(top.planes, 0x02);
    EXPECT_EQ(top.offset, 800u + 1);
    EXPECT_EQ(source_of(m, 5, 50).offset, 1u) << "below the split";
}

// A 16-colour pixel is one bit of each plane's byte: that bit alone decides it.
TEST(VgaPixelSource, Mode12hIsOneBitOfTheFourPlanes)
{
    ModeVga m(0x12);
    const VgaRegisters& r = m.vga.registers();
    for (int y : {0, 1, 240, 479})
        for (int x : {0, 3, 7, 8, 100, 639}) {
            const PixelSource p = source_of(m, x, y);
            ASSERT_EQ(p.kind, PixelKind::planar_16);
            ASSERT_EQ(p.planes, 0x0F);
            ASSERT_TRUE(p.addresses[0].has_value());
            const auto bit = static_cast<std::uint8_t>(1u << p.bit);
            EXPECT_EQ(written_and_shown(m, *p.addresses[0], 0x0F, bit, x, y), r.attribute_colour(15)) << x << "," << y;
            EXPECT_EQ(written_and_shown(m, *p.addresses[0], 0x0F, static_cast<std::uint8_t>(~bit), x, y),
                      r.attribute_colour(0))
                << x << "," << y;
        }
}

// A text pixel is its cell's character and attribute: a full block shows the
// foreground, a blank the background.
TEST(VgaPixelSource, TextModeIsTheCellsCharacterAndAttribute)
{
    ModeVga m(0x03);
    const VgaRegisters& r = m.vga.registers();
    for (int y : {0, 15, 16, 399})
        for (int x : {0, 8, 9, 49, 719}) {
            const PixelSource p = source_of(m, x, y);
            ASSERT_EQ(p.kind, PixelKind::text);
            ASSERT_TRUE(p.addresses[0].has_value());
            ASSERT_TRUE(p.addresses[1].has_value());
            EXPECT_EQ(*p.addresses[1], *p.addresses[0] + 1);
            written_and_shown(m, *p.addresses[0], 0x03, 0xDB, x, y);
            EXPECT_EQ(written_and_shown(m, *p.addresses[1], 0x03, 0x1E, x, y), r.attribute_colour(0x0E)) << x << "," << y;
            written_and_shown(m, *p.addresses[0], 0x03, 0x20, x, y);
            EXPECT_EQ(written_and_shown(m, *p.addresses[1], 0x03, 0x1E, x, y), r.attribute_colour(0x01)) << x << "," << y;
        }
    EXPECT_EQ(source_of(m, 49, 40).addresses[0], 0xB8000u + (2 * 80 + 5) * 2);
}

// Mode 4's pixels are two bits of plane 0's or plane 1's byte (even and odd addresses).
TEST(VgaPixelSource, CgaModeIsTwoBitsOfOnePlane)
{
    ModeVga m(0x04);
    const VgaRegisters& r = m.vga.registers();
    for (int y : {0, 1, 2, 199})
        for (int x : {0, 3, 4, 7, 8, 319}) {
            const PixelSource p = source_of(m, x, y);
            ASSERT_EQ(p.kind, PixelKind::cga_2_bits);
            ASSERT_TRUE(p.addresses[0].has_value());
            const auto pair = static_cast<std::uint8_t>(3u << (p.bit - 1));
            EXPECT_EQ(written_and_shown(m, *p.addresses[0], p.planes, pair, x, y), r.attribute_colour(3)) << x << "," << y;
            EXPECT_EQ(written_and_shown(m, *p.addresses[0], p.planes, static_cast<std::uint8_t>(~pair), x, y),
                      r.attribute_colour(0))
                << x << "," << y;
        }
}

TEST(VgaPixelSource, NoneOutsideThePicture)
{
    ModeVga m(0x13);
    EXPECT_EQ(vga_pixel_source(m.vga.registers(), 320, 0), std::nullopt);
    EXPECT_EQ(vga_pixel_source(m.vga.registers(), 0, 200), std::nullopt);
    EXPECT_EQ(vga_pixel_source(m.vga.registers(), -1, 0), std::nullopt);
}

}  // namespace
