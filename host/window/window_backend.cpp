#include "host/window/window_backend.h"

#include <cstdlib>
#include <utility>

#include "devices/vga/shown_picture.h"
#include "devices/vga/vga.h"
#include "host/host_colour.h"
#include "host/window/letterbox.h"
#include "host/window/sdl_key_map.h"

namespace {

// Twice the 4:3 picture of 320 x 200 pixels shown on a 320 x 240 screen.
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;

const char* state_word(HostState state)
{
    switch (state) {
    case HostState::running: return "running";
    case HostState::paused: return "paused";
    case HostState::debugger: break;
    }
    return "debugger";
}

std::string last_path_component(const char* path)
{
    const std::string name = path != nullptr ? path : "";
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const char* guest_name)
{
    // Ctrl+C and SIGTERM belong to the program, not to SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // With only an X display SDL need not probe for Wayland (which complains on stderr).
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland == nullptr || *wayland == 0)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    return std::make_unique<WindowBackend>(last_path_component(guest_name));
}

WindowBackend::WindowBackend(std::string guest_name) : guest_name_(std::move(guest_name))
{
    // The mouse driver's cursor is hidden until the driver is told to show it.
    SDL_ShowCursor(SDL_DISABLE);
}

WindowBackend::~WindowBackend()
{
    if (texture_ != nullptr)
        SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr)
        SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr)
        SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

bool WindowBackend::open_window()
{
    window_ = SDL_CreateWindow(title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr)
        return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr || !fit_texture(SCREEN_WIDTH, SCREEN_HEIGHT)) {
        if (renderer_ != nullptr)
            SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        return false;
    }
    return true;
}

// The texture has the picture's size; a mode of another size gets a new one.
bool WindowBackend::fit_texture(int width, int height)
{
    if (texture_ != nullptr && width == texture_width_ && height == texture_height_)
        return true;
    if (texture_ != nullptr)
        SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr)
        return false;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    texture_width_ = width;
    texture_height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return true;
}

void WindowBackend::video_mode_changed(AdapterMode mode)
{
    // The window is a second screen: it stays open and keeps showing the graphics window
    // when the adapter goes back to text mode for the console.
    if (mode == AdapterMode::graphics && window_ == nullptr && !open_window())
        return;
    present_frame();
}

void WindowBackend::present_frame()
{
    if (window_ == nullptr && (pc_vga == nullptr || !open_window()))
        return;
    const VgaFrame& frame = shown_picture();
    if (frame.width <= 0 || frame.height <= 0 || !fit_texture(frame.width, frame.height))
        return;
    // Rows share their colour table until the guest changed the DAC mid-frame.
    std::array<std::uint32_t, 256> argb{};
    int converted = -1;
    for (int y = 0; y < frame.height; ++y) {
        const int table = frame.row_table[static_cast<std::size_t>(y)];
        if (table != converted) {
            const DacTable& colours = frame.tables[static_cast<std::size_t>(table)];
            for (std::size_t i = 0; i < argb.size(); ++i) {
                const HostColour colour = host_colour(colours[i]);
                argb[i] = 0xFF000000u | (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
                          colour.blue;
            }
            converted = table;
        }
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
        for (int x = 0; x < frame.width; ++x)
            pixels_[row + static_cast<std::size_t>(x)] = argb[frame.pixels[row + static_cast<std::size_t>(x)]];
    }
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), frame.width * static_cast<int>(sizeof(std::uint32_t)));
    show_picture();
}

void WindowBackend::show_picture()
{
    // The picture's place is worked out here in whole pixels rather than with SDL's
    // logical size, whose rounding moves it by a pixel or two.
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const PictureRect area = letterbox(width, height);
    const SDL_Rect target{area.x, area.y, area.width, area.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void WindowBackend::poll_events()
{
    keys_.begin_batch();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        handle(event);
}

void WindowBackend::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        quit_requested = 1;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            quit_requested = 1;
        else if (window_ != nullptr && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            show_picture();
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && state_ == HostState::debugger)
            note_click(event.button.x, event.button.y);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // An auto-repeated key arrives as another key-down: another make code.
        if (const auto key = set_one_key_for(event.key.keysym.scancode)) {
            if (event.type == SDL_KEYDOWN)
                keys_.press(*key);
            else
                keys_.release(*key);
        }
        break;
    default:
        break;
    }
}

// The click's point is in the window's coordinates, the picture's place in the
// renderer's pixels: they differ on a screen that scales windows.
void WindowBackend::note_click(int x, int y)
{
    if (window_ == nullptr || texture_ == nullptr)
        return;
    int window_width = 0;
    int window_height = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &window_width, &window_height);
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (window_width <= 0 || window_height <= 0)
        return;
    const int at_x = x * width / window_width;
    const int at_y = y * height / window_height;
    if (const auto point = picture_point(letterbox(width, height), texture_width_, texture_height_, at_x, at_y))
        click_ = point;
}

std::optional<PicturePoint> WindowBackend::take_picture_click() { return std::exchange(click_, std::nullopt); }

void WindowBackend::wait_events(int timeout_ms)
{
    if (window_ == nullptr) {
        // No window, no events: only the time passes.
        SDL_Delay(static_cast<Uint32>(timeout_ms > 0 ? timeout_ms : 0));
        return;
    }
    SDL_WaitEventTimeout(nullptr, timeout_ms);
}

void WindowBackend::show_pointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void WindowBackend::set_state(HostState state)
{
    state_ = state;
    notice_.clear();
    if (window_ != nullptr)
        SDL_SetWindowTitle(window_, title().c_str());
}

void WindowBackend::show_notice(const std::string& text)
{
    notice_ = text;
    if (window_ != nullptr)
        SDL_SetWindowTitle(window_, title().c_str());
}

std::string WindowBackend::title() const
{
    const std::string title = "Zembo - " + guest_name_ + " - " + state_word(state_);
    return notice_.empty() ? title : title + " - " + notice_;
}
