// The DAC's 6-bit colour components as the 8-bit ones a host screen takes.
#pragma once

#include <cstdint>

#include "devices/vga_adapter.h"

struct HostColour {
    std::uint8_t red, green, blue;

    bool operator==(const HostColour&) const = default;
};

// 0-63 to 0-255, repeating the top bits in the low ones so that 63 is full brightness.
constexpr std::uint8_t widen_component(std::uint8_t six_bits)
{
    const auto value = static_cast<std::uint8_t>(six_bits & 0x3F);
    return static_cast<std::uint8_t>((value << 2) | (value >> 4));
}

constexpr HostColour host_colour(DacColour colour)
{
    return {widen_component(colour.red), widen_component(colour.green),
            widen_component(colour.blue)};
}
