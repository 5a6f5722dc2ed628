// Guest time on the PC (-x): one value, counted in PIT input ticks (1,193,182 Hz), so
// that every timed device schedules exactly against the same clock. Two sources: the
// host's monotonic clock (the default), or the CPU's instruction count at N instructions
// per guest millisecond, which makes a run repeatable instruction for instruction.
//
// Host time is a function of the instruction count too, between readings of the host's
// clock that the run loop gives it (follow_host): from one reading to the next, guest
// time moves on with the count at the pace the host ran the instructions before, and
// each reading brings it back to the host (never back in time). A run is then a function
// of the count and of those readings, and a replay that gives the same readings at the
// same counts makes the same guest time.
#pragma once

#include <cstdint>

constexpr std::uint64_t PIT_HZ = 1193182;

// value * numerator / denominator, rounded down or up, without overflow for any time a
// run can reach (numerator and denominator below 2^42): how guest time changes units.
constexpr std::uint64_t scale_down(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator)
{
    return value / denominator * numerator + value % denominator * numerator / denominator;
}

constexpr std::uint64_t scale_up(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator)
{
    const bool exact = value % denominator * numerator % denominator == 0;
    return scale_down(value, numerator, denominator) + (exact ? 0 : 1);
}

class GuestClock {
public:
    // Host time: tick 0 is now.
    void use_host_time();

    // Host time: the host's clock in nanoseconds since tick 0, and guest time brought to
    // such a reading at the present count.
    std::int64_t read_host() const;
    void follow_host(std::int64_t host_ns);
    std::int64_t last_host_reading() const { return read_ns_; }

    // Instruction time: guest ms = instructions / per_ms, tick 0 at instruction 0.
    // Refuses 0 (returns false, nothing changes): a guest millisecond needs instructions.
    bool use_instruction_count(std::uint32_t per_ms);

    bool counts_instructions() const { return per_ms_ != 0; }

    // The CPU reports its instruction count here at block boundaries; host time ignores
    // it. The count must not go back (a guest reset or a snapshot load keeps counting
    // on): the devices' timers would wait until it caught up again.
    void set_instructions(std::uint64_t count) { instructions_ = count; }
    std::uint64_t instructions() const { return instructions_; }

    // A BIOS or DOS service's work, which the host does at once, takes this much guest
    // time: the clock runs that far ahead of the host's time or the instruction count.
    void add_work(std::uint64_t ticks) { work_ticks_ += ticks; }

    // The current guest time in PIT ticks.
    std::uint64_t now() const;

    // The first instruction count whose time is at least tick, so a block can end exactly
    // where a timed event falls due; under host time, at the pace after the last reading
    // (UINT64_MAX when guest time stands still until the next one).
    std::uint64_t instructions_at(std::uint64_t tick) const;

private:
    // Host time's guest nanoseconds at instructions_.
    std::int64_t host_time_ns() const;

    std::uint32_t per_ms_ = 0;  // 0: host time
    std::uint64_t instructions_ = 0;
    std::int64_t host_start_ns_ = 0;
    std::uint64_t work_ticks_ = 0;
    // Host time between readings: guest ns at the last reading's count, and after it
    // picoseconds per instruction; the last reading, to measure the host's pace.
    std::uint64_t base_instructions_ = 0;
    std::int64_t base_ns_ = 0;
    std::int64_t pace_ps_ = 0;
    std::uint64_t read_instructions_ = 0;
    std::int64_t read_ns_ = 0;
};

// The clock that the PC's devices and services read.
GuestClock& guest_clock();
