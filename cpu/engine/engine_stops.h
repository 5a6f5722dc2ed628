// What the debugger asks of the run engine: stops before a breakpoint, stops after an
// instruction that changed a watched byte, and the trail of the last instructions run.
#pragma once

#include <cstdint>
#include <vector>

// Why the engine left, when neither its budget nor the guest (RET, an unknown opcode)
// decided it.
// runaway: the next instruction is outside the guest's code (runaway.h); irq: the PC
// took an IRQ whose handler's entry the debugger stops at, and ran nothing after it.
enum class EngineStop : std::uint8_t { none, breakpoint, watch, runaway, irq };
inline EngineStop engine_stop = EngineStop::none;

constexpr std::uint32_t NO_LINEAR = 0xFFFFFFFF;
// A run that starts on a breakpoint executes that instruction first: the breakpoint at
// this linear address lets the run through once.
inline std::uint32_t passing_breakpoint = NO_LINEAR;

struct GuestIp {
    std::uint16_t cs, ip;
};

// No service wrote: a guest instruction did.
constexpr std::uint16_t NO_SERVICE = 0xFFFF;

// A watched byte that the instruction at `by` wrote (the same value again included), or
// a byte watched for reads that it loaded; one per byte and instruction, with the value before the instruction and the one it left.
// `service`: the BIOS or DOS service (its interrupt number) that wrote it on the guest's
// behalf, run by the ROM stub at `by`.
struct WatchHit {
    std::uint32_t linear;
    std::uint8_t old_value, new_value;
    GuestIp by;
    std::uint16_t service = NO_SERVICE;
    bool read = false;  // a watched byte that the instruction loaded: its value is old_value
};
const std::vector<WatchHit>& watch_hits();

// Whether any watch on writes or reads is marked (since the last mark_watched_bytes).
inline bool any_watch_marked = false;

// Set while a run finishes the REP that a watch stopped (it stops once per instruction):
// its further writes are not stops.
inline bool watch_stops_muted = false;
// The linear address of the instruction a watch stopped in the middle of (a REP with
// iterations left), or NO_LINEAR.
inline std::uint32_t unfinished_watch_stop = 0xFFFFFFFF;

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

// From the load's rare path: a byte with the LOAD attribute was loaded, its value `value`.
// The byte map notes its first read; a watch on reads stops the run after the instruction.
void byte_loaded(std::uint32_t linear, std::uint8_t value);

// After a BIOS or DOS service ran: the watched bytes it changed are hits of that service.
// (Its writes are seen by what they change: one that leaves a byte as it was is not.)
void watched_bytes_changed_by_service(std::uint8_t service);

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
