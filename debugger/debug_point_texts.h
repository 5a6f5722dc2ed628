// What the console shows of breakpoints and write watches, and the message of a stop by
// a watch. Addresses are linear, five hex digits, with segment:offset beside them when
// the segment in use reaches the byte.
#pragma once

#include <cstdint>
#include <string>

#include "cpu/engine/debug_points.h"
#include "cpu/engine/engine_stops.h"

// "15965 (1586:0105)", or "A0000" alone when segment does not reach linear.
std::string linear_with_offset(std::uint32_t linear, std::uint16_t segment);

// "15960 (1586:0000) a 1596F": the first byte, with its offset in segment, and the last.
std::string watch_range_text(const WriteWatch& watch, std::uint16_t segment);

// The breakpoints in address order, with their CS:offset; a line saying there are none.
std::string breakpoint_list_text(std::uint16_t code_segment);

// The watches on writes, then those on reads, in the order they were set, each as its
// first and last byte, with the first one's DS:offset; a line saying there are none.
std::string watch_list_text(std::uint16_t data_segment);

// "Ecriture surveillee en 15960 : 00 -> 1F par 1586:0105\n": the watched byte, its value
// before and after the write, and the address of the writing instruction.
std::string watch_stop_message(std::uint32_t linear, std::uint8_t old_value, std::uint8_t new_value,
                               std::uint16_t cs, std::uint16_t ip);

// The writer of a watch hit: the instruction's CS:IP, or the service that wrote on the
// guest's behalf ("BIOS INT 08", "DOS INT 21"). A read's message is "Lecture surveillee
// en 15A60 : 1F par 1586:0105\n", the value the instruction loaded.
std::string watch_writer_text(const WatchHit& hit);
std::string watch_hit_message(const WatchHit& hit);

// The console prints this for each byte a watch stop reports, once per byte.
void print_watch_stop(std::uint32_t linear, std::uint8_t old_value, std::uint8_t new_value,
                      std::uint16_t cs, std::uint16_t ip);
