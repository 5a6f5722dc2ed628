// Who wrote a byte: the bytes the debugger follows, and their last writes with the
// instruction that made each. A followed byte has the FOLLOW attribute, so a store into
// it takes the rare path; the engine then leaves after the instruction, which names the
// writer, and the run goes on. Nothing is paid for bytes that are not followed. The DAC's
// entries are followed the same way, through the DAC's write listener, set only while
// one is.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/engine/engine_stops.h"

struct LoggedWrite {
    std::uint64_t instruction;  // the writer's number in the run, from 1
    std::uint64_t frame;        // the VGA frame the beam was in, in guest time, on the PC; 0 without it
    GuestIp by;
    std::uint8_t old_value, new_value;
    // A store into the PC's VGA window: the planes it reached then (all, elsewhere).
    std::uint8_t planes = 0x0F;
    // A DAC entry's write: the component written, 0 red, 1 green, 2 blue.
    std::uint8_t component = 0;
};

// The writes kept for each followed byte, the newest last.
constexpr std::size_t LOGGED_WRITES_PER_BYTE = 16;

// Starts following the byte (once; the values are taken now). True when it was new.
bool follow_byte(std::uint32_t linear);
bool is_followed(std::uint32_t linear);
const std::vector<LoggedWrite>& writes_of(std::uint32_t linear);
void forget_followed_bytes();

// The same for the DAC's entries (forget_followed_bytes forgets them too).
bool follow_dac_entry(std::uint8_t entry);
bool is_dac_entry_followed(std::uint8_t entry);
const std::vector<LoggedWrite>& dac_writes_of(std::uint8_t entry);
// Going back in time: the writes after instruction `last` are of a future that is gone,
// and while the machine is run again to it, no write is noted (nor left after).
void drop_writes_after(std::uint64_t last);
inline bool write_log_paused = false;

// The followed bytes' present values, against which the old value of a store is taken:
// memory may change outside the guest between runs.
void take_followed_values();

// A BIOS or DOS service is about to run, and has run: the followed bytes it changed are
// its writes (the ROM stub that ran it their writer). In the VGA's window the planes
// behind a byte are looked at, which the BIOS draws into; the values are then those of
// the first plane that changed.
void note_followed_before_service();
void followed_bytes_changed_by_service();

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
