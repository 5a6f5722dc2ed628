// What the window tests need of the X server beyond xdotool:
//   x11_window close WINDOW           the window manager's close request (WM_DELETE_WINDOW)
//   x11_window picture WINDOW FILE    whether the window shows the screenshot FILE: the
//                                     320 x 200 picture as a 4:3 letterboxed image with
//                                     black bars, its 6-bit colours widened to 8 bits
//   x11_window pointer WINDOW         prints "shown" or "hidden": the mouse pointer as it
//                                     looks over the window's centre
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr std::size_t PALETTE_OFFSET = 54;
// 54 header bytes plus 256 palette entries of 4 bytes: 54 + 1024 = 1078. A row of 320 one-byte
// pixels is already a multiple of 4, so the rows carry no padding.
constexpr std::size_t PIXEL_OFFSET = 1078;
constexpr std::size_t SCREENSHOT_SIZE = PIXEL_OFFSET + WIDTH * HEIGHT;

struct Rgb {
    unsigned red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// Builds the client message by hand and sends it straight to the window. The 0 returned means the
// request went out, not that the window closed.
int close_window(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes the receiver read the data as longs, which is why the fields are filled
    // through data.l.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

// Shifts mask and pixel down together until the mask starts at bit 0, then scales the field to
// 0-255. With mask 0xF800 the mask becomes 31, so a field of 31 gives 255 and one of 16 gives 131.
unsigned channel(unsigned long pixel, unsigned long mask)
{
    // A mask without a set bit would keep the loop below running forever.
    if (mask == 0)
        return 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        pixel >>= 1;
    }
    return static_cast<unsigned>((pixel & mask) * 255 / mask);
}

// The screenshot stores each DAC component times 4; the window widens the same 6 bits.
unsigned widened(std::uint8_t stored)
{
    // Repeating the top two bits at the bottom makes full scale reach 255: stored 252 gives 63,
    // then 252 | 3 = 255; stored 128 gives 32, then 130.
    const unsigned six_bits = stored >> 2;
    return (six_bits << 2) | (six_bits >> 4);
}

// Returns 0 when the picture matches, 1 when something differs and 2 when no comparison was
// possible.
int check_picture(Display* display, Window window, const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bmp{std::istreambuf_iterator<char>(in), {}};
    // A file that cannot be opened reads as empty and ends here too. The exact size keeps every
    // palette and pixel index below within the vector.
    if (bmp.size() != SCREENSHOT_SIZE) {
        std::fprintf(stderr, "%s is not a 320 x 200 screenshot\n", path);
        return 2;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return 2;
    const int width = attributes.width;
    const int height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "cannot read the window's pixels\n");
        return 2;
    }
    const auto shown = [&](int x, int y) {
        const unsigned long pixel = XGetPixel(image, x, y);
        return Rgb{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                   channel(pixel, image->blue_mask)};
    };

    // The largest 4:3 area in whole pixels, centred.
    int picture_width = width;
    // Adding 2 before dividing by 4 rounds to the nearest row. A 1000 x 600 window gives 750, too
    // high, so the height becomes 600 and the width 800, leaving left = 100 and top = 0.
    int picture_height = (width * 3 + 2) / 4;
    if (picture_height > height) {
        picture_height = height;
        picture_width = (height * 4 + 1) / 3;
    }
    const int left = (width - picture_width) / 2;
    const int top = (height - picture_height) / 2;

    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            // BMP rows run bottom to top, so screen row 0 is the file's row 199.
            const std::uint8_t index = bmp[PIXEL_OFFSET + (HEIGHT - 1 - y) * WIDTH + x];
            const std::uint8_t* entry = &bmp[PALETTE_OFFSET + 4 * index];
            // A palette entry is stored blue, green, red, then an unused byte.
            const Rgb want{widened(entry[2]), widened(entry[1]), widened(entry[0])};
            // The centre of the area that pixel (x, y) covers.
            const int at_x = left + (2 * x + 1) * picture_width / (2 * WIDTH);
            const int at_y = top + (2 * y + 1) * picture_height / (2 * HEIGHT);
            const Rgb got = shown(at_x, at_y);
            // Every mismatch is counted, but only the first five are printed.
            if (got != want && ++wrong <= 5)
                std::fprintf(stderr, "pixel (%d, %d) at (%d, %d): %u,%u,%u instead of %u,%u,%u\n",
                             x, y, at_x, at_y, got.red, got.green, got.blue, want.red,
                             want.green, want.blue);
        }
    }
    // The bars beside or above the picture are black.
    const Rgb black{0, 0, 0};
    if (left >= 2 && !(shown(left / 2, height / 2) == black)) {
        std::fprintf(stderr, "the bar left of the picture is not black\n");
        ++wrong;
    }
    if (top >= 2 && !(shown(width / 2, top / 2) == black)) {
        std::fprintf(stderr, "the bar above the picture is not black\n");
        ++wrong;
    }
    XDestroyImage(image);
    if (wrong > 0)
        std::fprintf(stderr, "%d pixels differ in a %d x %d window\n", wrong, width, height);
    return wrong == 0 ? 0 : 1;
}

int report_pointer(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return 2;
    // This really moves the user's pointer. It must come before the image is fetched, because the
    // server returns the cursor displayed at the pointer's current position.
    XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSync(display, False);
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (cursor == nullptr) {
        std::fprintf(stderr, "cannot read the pointer's image\n");
        return 2;
    }
    // A hidden pointer is a cursor whose every pixel is transparent.
    bool visible = false;
    // Each element holds one ARGB pixel in its low 32 bits, even where a long has 64, so the shift
    // by 24 leaves the alpha.
    for (std::size_t i = 0; i < std::size_t{cursor->width} * cursor->height; ++i)
        visible = visible || (cursor->pixels[i] >> 24) != 0;
    XFree(cursor);
    std::printf("%s\n", visible ? "shown" : "hidden");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // Checking the argument count per command guarantees that argv[2], and argv[3] for picture,
    // exist below.
    if (!((command == "close" && argc == 3) || (command == "pointer" && argc == 3) ||
          (command == "picture" && argc == 4))) {
        std::fprintf(stderr,
                     "usage: %s close WINDOW | pointer WINDOW | picture WINDOW SCREENSHOT.bmp\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // Base 0 accepts a window ID in decimal or in hexadecimal with 0x.
    const auto window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    const int status = command == "close"     ? close_window(display, window)
                       : command == "pointer" ? report_pointer(display, window)
                                              : check_picture(display, window, argv[3]);
    XCloseDisplay(display);
    return status;
}
