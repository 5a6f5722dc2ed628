// The picture the host shows and F2 writes, whichever machine runs: the -x VGA's frames,
// or the subset machine's 320 x 200 window through the DAC.
#pragma once

#include <cstdint>

#include "devices/vga/vga_frame.h"

// The last whole frame (-x), or the window as it stands (no -x).
const VgaFrame& shown_picture();

// What a screenshot holds: with -x the frame the beam is drawing, its lines drawn so far
// as they were drawn and the rest from the registers and memory as they stand now;
// without -x the window as it stands.
VgaFrame picture_for_file();

// Counts the pictures there are to show: every -x frame, every call without -x.
std::uint64_t pictures_made();
