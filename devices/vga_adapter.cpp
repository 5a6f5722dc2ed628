#include "devices/vga_adapter.h"

#include <algorithm>

namespace {

// The DAC as a real VGA has it: separate read and write indexes, and one component
// counter (red, green, blue) shared by both directions. Setting either index restarts the
// counter, so reads that come between a program's data writes move it: its next write lands
// on the red component again. Each component write reaches the colour table at once.
struct Dac {
    std::array<DacColour, 256> colours;
    std::uint8_t write_index = 0;
    std::uint8_t read_index = 0;
    std::uint8_t component = 0;  // 0 red, 1 green, 2 blue
};

Dac dac{default_vga_palette()};
std::uint64_t generation = 0;
AdapterMode mode = AdapterMode::text;

std::uint8_t& component_of(DacColour& colour, std::uint8_t component)
{
    return component == 0 ? colour.red : component == 1 ? colour.green : colour.blue;
}

// After blue the counter starts again on the next entry; the uint8_t index wraps after 255.
void next_component(std::uint8_t& index)
{
    if (++dac.component == 3) {
        dac.component = 0;
        ++index;
    }
}

void load_default_palette()
{
    dac.colours = default_vga_palette();
    ++generation;
    dac.write_index = dac.read_index = dac.component = 0;
}

// One of the five levels of a ramp, walked around the colour circle in 24 steps:
// blue to magenta to red to yellow to green to cyan and back towards blue. A component
// climbs for four steps, stays at the top for eight, falls for four and stays at the
// bottom for eight; green and blue run the same curve 8 and 16 steps later than red.
int hue_level(int step)
{
    const int h = (step % 24 + 24) % 24;
    return std::clamp(std::min(h, 16 - h), 0, 4);
}

}  // namespace

std::array<DacColour, 256> default_vga_palette()
{
    std::array<DacColour, 256> palette{};
    int entry = 0;
    auto put = [&](int red, int green, int blue) {
        palette[entry++] = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                            static_cast<std::uint8_t>(blue)};
    };

    // The 16 EGA colours: bits blue, green, red give 42, the intensity bit adds 21;
    // colour 6 is brown, not dark yellow (its green is 21).
    for (int colour = 0; colour < 16; ++colour) {
        const int bright = (colour & 8) ? 21 : 0;
        const int green = (colour == 6) ? 21 : ((colour & 2) ? 42 : 0) + bright;
        put(((colour & 4) ? 42 : 0) + bright, green, ((colour & 1) ? 42 : 0) + bright);
    }

    // 16 grey levels, evenly spaced in brightness rather than in DAC value.
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (const int grey : greys)
        put(grey, grey, grey);

    // Nine ramps of 24 hues: high, medium and low intensity, each at high, medium and low
    // saturation. Each ramp has five component levels, from its lowest to its top value.
    constexpr int ramp_levels[9][5] = {
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63},  {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},  {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},   {11, 12, 13, 15, 16},
    };
    for (const auto& levels : ramp_levels)
        for (int step = 0; step < 24; ++step)
            put(levels[hue_level(step)], levels[hue_level(step - 8)], levels[hue_level(step - 16)]);

    // The last 8 entries stay black.
    return palette;
}

AdapterMode adapter_mode() { return mode; }

bool adapter_set_mode(std::uint8_t requested)
{
    if (requested == 0x13) {
        std::fill(std::begin(vga_window), std::end(vga_window), std::uint8_t{0});
        load_default_palette();
        mode = AdapterMode::graphics;
        return true;
    }
    if (requested == 0x03) {
        mode = AdapterMode::text;
        return true;
    }
    return false;
}

void adapter_resume_graphics() { mode = AdapterMode::graphics; }

void dac_port_write(std::uint16_t port, std::uint8_t value)
{
    switch (port) {
    case 0x3C7:
        dac.read_index = value;
        dac.component = 0;
        break;
    case 0x3C8:
        dac.write_index = value;
        dac.component = 0;
        break;
    case 0x3C9:
        // The DAC's registers are 6 bits wide: the top two bits of the byte are dropped.
        if (dac_write_listener != nullptr) [[unlikely]]
            dac_write_listener(dac.write_index, dac.component, component_of(dac.colours[dac.write_index], dac.component),
                               value & 0x3F);
        component_of(dac.colours[dac.write_index], dac.component) = value & 0x3F;
        ++generation;
        next_component(dac.write_index);
        break;
    default:
        break;
    }
}

std::uint8_t dac_port_read(std::uint16_t port)
{
    if (port != 0x3C9)
        return 0xFF;
    const std::uint8_t value = component_of(dac.colours[dac.read_index], dac.component);
    next_component(dac.read_index);
    return value;
}

const std::array<DacColour, 256>& dac_colours() { return dac.colours; }

std::uint64_t dac_generation() { return generation; }

std::array<std::uint8_t, 3> dac_indexes() { return {dac.write_index, dac.read_index, dac.component}; }

void set_dac_state(const std::array<DacColour, 256>& colours, const std::array<std::uint8_t, 3>& indexes)
{
    dac.colours = colours;
    dac.write_index = indexes[0];
    dac.read_index = indexes[1];
    dac.component = static_cast<std::uint8_t>(indexes[2] % 3);
    ++generation;
}

void adapter_reset()
{
    std::fill(std::begin(vga_window), std::end(vga_window), std::uint8_t{0});
    load_default_palette();
    mode = AdapterMode::text;
}
