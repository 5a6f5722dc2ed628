/*
 * Works out both timers from guest ticks when they are asked about; nothing runs in between. Each
 * write or status read first brings them up to now under their old settings, and a flag rises when
 * the number of overflows since the start has grown since the last look.
 */
#include "devices/sound/opl_timers.h"

#include "devices/guest_clock.h"

namespace {

constexpr std::array<std::uint32_t, 2> STEPS_PER_SECOND = {12500, 3125};  // 80 us, 320 us
constexpr std::uint8_t RESET_FLAGS = 0x80;

}  // namespace

std::uint64_t OplTimers::overflows(const Timer& t, std::uint32_t steps_per_second, std::uint64_t tick)
{
    if (!t.running || tick <= t.start)
        return 0;
    const std::uint64_t steps = scale_down(tick - t.start, steps_per_second, PIT_HZ);
    // The divisor runs from 1 to 256, never 0: on timer 1, preset FFh overflows every 80 us and
    // preset 0 every 20.48 ms.
    return steps / (256u - t.preset);
}

void OplTimers::catch_up(Timer& t, std::uint32_t steps_per_second, std::uint64_t now)
{
    // Several overflows since the last look set the flag once. A masked one is lost, since
    // seen_through moves past it all the same.
    if (!t.masked && overflows(t, steps_per_second, now) > overflows(t, steps_per_second, t.seen_through))
        t.flag = true;
    t.seen_through = now;
}

void OplTimers::write(std::uint8_t reg, std::uint8_t value, std::uint64_t now)
{
    for (std::size_t n = 0; n < 2; ++n)
        catch_up(timers_[n], STEPS_PER_SECOND[n], now);
    if (reg == 0x02 || reg == 0x03) {
        timers_[reg - 0x02].preset = value;
        return;
    }
    if (reg != 0x04)
        return;
    if (value & RESET_FLAGS) {
        timers_[0].flag = timers_[1].flag = false;  // the other bits are ignored then
        return;
    }
    for (std::size_t n = 0; n < 2; ++n) {
        Timer& t = timers_[n];
        // Timer 1 has mask bit 40h and start bit 01h, timer 2 has 20h and 02h.
        t.masked = value & (0x40 >> n);
        const bool start = value & (1 << n);
        // A timer already running keeps its start tick, so writing its start bit again does not
        // restart its count.
        if (start && !t.running)
            t.start = t.seen_through = now;
        t.running = start;
    }
}

std::uint8_t OplTimers::status(std::uint64_t now)
{
    for (std::size_t n = 0; n < 2; ++n)
        catch_up(timers_[n], STEPS_PER_SECOND[n], now);
    const std::uint8_t flags = (timers_[0].flag ? 0x40 : 0) | (timers_[1].flag ? 0x20 : 0);
    return flags != 0 ? static_cast<std::uint8_t>(flags | 0x80) : 0;
}

void OplTimers::save_state(StateWriter& w) const
{
    for (const Timer& t : timers_) {
        w.put(t.preset, 1);
        w.put((t.running ? 1 : 0) | (t.masked ? 2 : 0) | (t.flag ? 4 : 0), 1);
    }
}

void OplTimers::load_state(StateReader& r, std::uint64_t now)
{
    for (Timer& t : timers_) {
        t.preset = static_cast<std::uint8_t>(r.get(1));
        const auto bits = r.get(1);
        t.running = bits & 1;
        t.masked = bits & 2;
        t.flag = bits & 4;
        t.start = t.seen_through = now;
    }
}
