// What the console shows of the PC (-x) beyond the subset's views: memory as a hex dump
// with its characters, the guest's time, and the x87 unit's state words.
#pragma once

#include <cstdint>
#include <string>

// 16 bytes a line from segment:offset, the offset wrapping within the segment:
// "SSSS:OOOO  B0 B1 ... B15  ASCII" (a dot for a byte outside 20h-7Eh).
std::string memory_dump(std::uint16_t segment, std::uint16_t offset, unsigned lines);

// The line after the registers: instructions run (hex, then decimal), guest time, the
// VGA frame and scanline.
std::string pc_time_line(std::uint64_t instructions);

// The x87 block: TOP and the status word decoded, the control word decoded, then ST0-ST7
// with each register's tag (the empty ones marked). Empty when the unit is as FNINIT
// leaves it.
std::string x87_block();
