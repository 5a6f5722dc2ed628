// Guest time on the PC (-x): one value, counted in PIT input ticks (1,193,182 Hz), so
// that every timed device schedules exactly against the same clock. Two sources: the
// host's monotonic clock (the default), or the CPU's instruction count at N instructions
// per guest millisecond, which makes a run repeatable instruction for instruction.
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

    // Instruction time only: the first instruction count whose time is at least tick, so
    // a block can end exactly where a timed event falls due. Host time: 0.
    std::uint64_t instructions_at(std::uint64_t tick) const;

private:
    std::uint32_t per_ms_ = 0;  // 0: host time
    std::uint64_t instructions_ = 0;
    std::int64_t host_start_ns_ = 0;
    std::uint64_t work_ticks_ = 0;
};

// The clock that the PC's devices and services read.
GuestClock& guest_clock();
