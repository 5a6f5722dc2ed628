// The VGA's whole state as bytes, for the -x snapshot: every register and index, the
// latches, the 256 KB of planes, the DAC's colours and indexes, where the beam's frame
// began and that frame's number.
#pragma once

#include <cstdint>
#include <vector>

class Vga;

std::vector<std::uint8_t> vga_state_bytes(const Vga& vga);

// The exact number of bytes vga_state_bytes gives.
std::size_t vga_state_size();

// Takes the state in and draws the picture from it; false, changing nothing, when size
// is neither vga_state_size() nor that of an older state without the frame's number
// (whose frames then count from 0).
bool is_vga_state_size(std::size_t size);

bool load_vga_state(Vga& vga, const std::uint8_t* bytes, std::size_t size);
