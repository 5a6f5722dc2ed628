// What a run did to each of the guest's own bytes, for the byte map (NAME.map): executed
// as an opcode or as an operand, written, read as data. Off unless asked for: then the
// engine marks the bytes of every instruction it decodes (a test per decoded instruction,
// none per executed one), a store's rare path the bytes written and a load's rare path
// the bytes read, found through attributes that each byte loses at its first store and
// its first load.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace byte_use {
constexpr std::uint8_t OPCODE = 1;   // the first byte of an instruction decoded to run
constexpr std::uint8_t OPERAND = 2;  // one of its other bytes
constexpr std::uint8_t WRITTEN = 4;
constexpr std::uint8_t READ = 8;     // loaded by an instruction
}  // namespace byte_use

// One entry per byte of guest memory while the map is kept; null otherwise.
inline std::unique_ptr<std::uint8_t[]> byte_uses;

// Starts keeping the map, for the `size` bytes from `first` (linear) on.
void start_byte_uses(std::uint32_t first, std::uint32_t size);

// The map of the guest's own bytes as it stands, for a checkpoint of the history (empty
// while no map is kept), and put back when the machine goes back in time: the map is the
// one of the run that led to the present machine. Empty gives the map before any run.
// The bytes not yet written or read get back the attributes that make the engine tell.
std::vector<std::uint8_t> program_byte_uses();
void restore_program_byte_uses(const std::vector<std::uint8_t>& uses);

// The decoder's side: the instruction at cs:ip has `length` bytes.
inline void note_decoded_bytes(std::uint16_t cs, std::uint16_t ip, std::uint32_t length)
{
    if (!byte_uses) [[likely]]
        return;
    for (std::uint32_t k = 0; k < length; ++k) {
        const std::uint32_t a = ((static_cast<std::uint32_t>(cs) << 4) + static_cast<std::uint16_t>(ip + k)) & 0xFFFFF;
        byte_uses[a] |= k == 0 ? byte_use::OPCODE : byte_use::OPERAND;
    }
}

// The store's side: a byte with the USE_MAP attribute was stored.
void byte_use_stored(std::uint32_t linear);

// The load's side: a byte the map follows was loaded (engine_stops.h's byte_loaded, which
// takes its LOAD attribute away unless a watch on reads needs it).
inline void byte_use_loaded(std::uint32_t linear) { byte_uses[linear] |= byte_use::READ; }
// Whether the map still waits for the first load of the byte.
bool byte_use_awaits_read(std::uint32_t linear);
