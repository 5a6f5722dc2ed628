// Who wrote a byte: the bytes the debugger follows, and their last writes with the
// instruction that made each. A followed byte has the FOLLOW attribute, so a store into
// it takes the rare path; the engine then leaves after the instruction, which names the
// writer, and the run goes on. Nothing is paid for bytes that are not followed.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "cpu/engine/engine_stops.h"

struct LoggedWrite {
    std::uint64_t instruction;  // the writer's number in the run, from 1
    std::uint64_t frame;        // the VGA frame the beam was in, in guest time, on the PC; 0 without it
    GuestIp by;
    std::uint8_t old_value, new_value;
};

// The writes kept for each followed byte, the newest last.
constexpr std::size_t LOGGED_WRITES_PER_BYTE = 16;

// Starts following the byte (once; the values are taken now). True when it was new.
bool follow_byte(std::uint32_t linear);
bool is_followed(std::uint32_t linear);
const std::vector<LoggedWrite>& writes_of(std::uint32_t linear);
void forget_followed_bytes();
// Every followed byte's writes, kept aside while the history is replayed and put back;
// a byte's writes set from what the replays found.
using FollowedWrites = std::map<std::uint32_t, std::vector<LoggedWrite>>;
FollowedWrites followed_writes();
void restore_followed_writes(const FollowedWrites& kept);
void set_writes_of(std::uint32_t linear, std::vector<LoggedWrite> writes);
// Going back in time: the writes after instruction `last` are of a future that is gone,
// and while the machine is run again to it, no write is noted (nor left after).
void drop_writes_after(std::uint64_t last);
inline bool write_log_paused = false;

// The followed bytes' present values, against which the old value of a store is taken:
// memory may change outside the guest between runs.
void take_followed_values();

// ---- The engine's side ----------------------------------------------------------------
// From the store's rare path.
void followed_byte_stored(std::uint32_t linear, std::uint8_t value);
// Stores made by the instruction that has just run, now that it is known. The flag is
// looked at on every exit from the engine, single steps included: one load.
inline bool writes_waiting = false;
void name_waiting_writes(GuestIp by, std::uint64_t instruction, std::uint64_t frame);
struct Op;
// The frame in guest time of the operation that is running (or has just run) on the PC;
// 0 without it.
std::uint64_t writer_frame(const Op& op);
