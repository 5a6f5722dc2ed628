// The virtual PC's VGA adapter: the 64 KB graphics window and the DAC colour table.
#pragma once

#include <array>
#include <cstdint>

constexpr std::uint32_t VGA_WINDOW_BYTES = 0x10000;
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;

// The adapter's own graphics memory: offset y * 320 + x is pixel (x, y) in mode 0x13.
inline std::uint8_t vga_window[VGA_WINDOW_BYTES];

enum class AdapterMode : std::uint8_t { text, graphics };

struct DacColour {
    std::uint8_t red, green, blue;  // 6 bits each, 0-63
};

// The adapter's current mode (text until the first mode 0x13 call).
AdapterMode adapter_mode();

// BIOS video mode set (interrupt 0x10, AH = 0): 0x13 clears the window and loads the
// default palette, 3 selects text mode; other modes are not supported and change nothing.
// Returns whether the mode was set.
bool adapter_set_mode(std::uint8_t mode);
// Mode 13h again with the picture and the palette as they were: the console's text mode
// between two runs of the machine without -x is not the guest's.
void adapter_resume_graphics();

// DAC ports 0x3C7 (read index), 0x3C8 (write index), 0x3C9 (data), as the real DAC:
// each data access moves to the next component, after blue to the next entry.
void dac_port_write(std::uint16_t port, std::uint8_t value);
std::uint8_t dac_port_read(std::uint16_t port);

// Told of each write through port 3C9h while set (the debugger follows the writers of
// some entries): the entry, the component (0 red, 1 green, 2 blue), its old and new value.
// Unset, a write pays one test.
using DacWriteListener = void (*)(std::uint8_t entry, std::uint8_t component, std::uint8_t old_value,
                                  std::uint8_t new_value);
inline DacWriteListener dac_write_listener = nullptr;

// Counts the writes that changed the colour table, so that a picture drawn line by line
// sees where the table changed.
std::uint64_t dac_generation();

// The DAC's indexes and component counter, for snapshots: write, read, component.
std::array<std::uint8_t, 3> dac_indexes();
void set_dac_state(const std::array<DacColour, 256>& colours, const std::array<std::uint8_t, 3>& indexes);

// The colour table as it stands, for presenting frames; reading it has no side effects.
const std::array<DacColour, 256>& dac_colours();

// The VGA BIOS default 256-colour palette, computed: 16 EGA colours, 16 greys,
// the hue/saturation/intensity ramps, 8 blacks.
std::array<DacColour, 256> default_vga_palette();

// Back to power-on state (text mode, black window, default palette); for tests and start-up.
void adapter_reset();
