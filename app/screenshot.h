// F2: the picture as a BMP at the mode's size. A picture drawn with one colour table is
// an 8-bit bitmap with that table (mode 13h's, and the subset machine's, is the 65,078
// bytes of 320 x 200); one whose DAC changed while the beam drew it is a 24-bit bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t SCREENSHOT_FILE_SIZE = 65078;

// The file's bytes: without -x read back from vga_window and the DAC ports; with -x
// from the VGA's frame (picture_for_file).
std::vector<std::uint8_t> build_screenshot();

// Writes build_screenshot() to path through a temporary file beside it, renamed over the
// target, so a failed write never destroys an earlier screenshot. Failures are silent.
void write_screenshot(const std::string& path);
