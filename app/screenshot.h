// F2: the picture in the adapter's window and the DAC palette as a 65,078-byte BMP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t SCREENSHOT_FILE_SIZE = 65078;

// The file's bytes, read back from vga_window and the DAC ports.
std::vector<std::uint8_t> build_screenshot();

// Writes build_screenshot() to path through a temporary file beside it, renamed over the
// target, so a failed write never destroys an earlier screenshot. Failures are silent.
void write_screenshot(const std::string& path);
