// What the debugger asks of the run engine: stops before a breakpoint, stops after an
// instruction that changed a watched byte, and the trail of the last instructions run.
#pragma once

#include <cstdint>
#include <vector>

// Why the engine left, when neither its budget nor the guest (RET, an unknown opcode)
// decided it.
enum class EngineStop : std::uint8_t { none, breakpoint, watch };
inline EngineStop engine_stop = EngineStop::none;

constexpr std::uint32_t NO_LINEAR = 0xFFFFFFFF;
// A run that starts on a breakpoint executes that instruction first: the breakpoint at
// this linear address lets the run through once.
inline std::uint32_t passing_breakpoint = NO_LINEAR;

struct GuestIp {
    std::uint16_t cs, ip;
};

// A watched byte whose value the instruction at `by` changed; one per byte and
// instruction, with the value before the instruction and the one it left.
struct WatchHit {
    std::uint32_t linear;
    std::uint8_t old_value, new_value;
    GuestIp by;
};
const std::vector<WatchHit>& watch_hits();

// The stop has been acted on: no stop, no hit.
void clear_engine_stop();

// Gives the watched bytes their attribute and takes their present values, against which
// guest stores are compared. Memory may change outside the guest (the console, a
// snapshot), so this is done before every run and every traced instruction.
void mark_watched_bytes();
// The values alone, when guest memory changed outside the guest during a run (a
// snapshot loaded by F6).
void take_watched_values();

// From the store's rare path: a byte with the WATCH attribute was stored.
void watched_byte_stored(std::uint32_t linear, std::uint8_t value);

// The instructions run last, oldest first, at most LAST_EXECUTED_LENGTH; the traced ones
// included.
constexpr unsigned LAST_EXECUTED_LENGTH = 32;
std::vector<GuestIp> last_executed();
void forget_last_executed();

// ---- The engine's side ----------------------------------------------------------------
// From the store's rare path: the engine leaves after the instruction that is running
// (as after a watch hit), which the trail then names. What is left of the budget is kept.
void leave_after_this_instruction();
struct Block;
// The engine is entered at `first`: the blocks noted from now on are this entry's.
void engine_entered(Block* first);
// The engine leaves with the first `ran` instructions of `left` executed: the trail
// becomes instruction addresses, and a block that a watch stop cut short is mended.
void engine_left(const Block& left, std::uint32_t ran);
