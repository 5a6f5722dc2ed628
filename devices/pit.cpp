#include "devices/pit.h"

#include <algorithm>

namespace {

constexpr std::uint16_t PIT_CONTROL_PORT = 0x43;

std::uint8_t low_byte(std::uint16_t value) { return static_cast<std::uint8_t>(value); }
std::uint8_t high_byte(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }

}  // namespace

Pit::Pit()
{
    load_count(channels_[0], 0x10000, 0);
    channels_[1].control = 0x14;  // low byte only, mode 2
    load_count(channels_[1], 18, 0);
}

int Pit::mode(const Channel& c)
{
    const int m = (c.control >> 1) & 7;
    return m >= 6 ? m - 4 : m;
}

const Pit::Run& Pit::run_at(const Channel& c, std::uint64_t tick)
{
    return c.next && tick >= c.next->start ? *c.next : c.run;
}

// A held channel's count and OUT stay where they were when its gate fell.
std::uint64_t Pit::counted_tick(const Channel& c, std::uint64_t tick)
{
    return c.held_since && tick > *c.held_since ? *c.held_since : tick;
}

std::uint16_t Pit::count_at(const Channel& c, std::uint64_t tick)
{
    tick = counted_tick(c, tick);
    const Run& r = run_at(c, tick);
    if (!c.counting || tick < r.start)
        return static_cast<std::uint16_t>(r.reload);
    const std::uint64_t elapsed = tick - r.start;
    const std::uint64_t in_period = elapsed % r.reload;
    switch (mode(c)) {
    case 2:
        return static_cast<std::uint16_t>(r.reload - in_period);  // reload down to 1
    case 3: {
        // Down by two, once in each half; an odd count's readout follows the even one.
        const std::uint64_t high_ticks = (r.reload + 1) / 2;
        const std::uint64_t step = in_period < high_ticks ? in_period : in_period - high_ticks;
        return static_cast<std::uint16_t>((r.reload & ~1u) - 2 * step);
    }
    default:
        return static_cast<std::uint16_t>(r.reload - elapsed);  // wraps past 0 to 0xFFFF
    }
}

bool Pit::output_at(const Channel& c, std::uint64_t tick)
{
    const int m = mode(c);
    if (!c.gate && (m == 2 || m == 3))
        return true;
    tick = counted_tick(c, tick);
    const Run& r = run_at(c, tick);
    if (!c.counting || tick < r.start)
        return m != 0;  // a control word sets OUT low in mode 0, high otherwise
    const std::uint64_t elapsed = tick - r.start;
    switch (m) {
    case 2:
        return elapsed % r.reload != r.reload - 1;  // low for the one tick at count 1
    case 3:
        return elapsed % r.reload < (r.reload + 1) / 2;
    case 4:
    case 5:
        return elapsed != r.reload;  // a strobe: low for the one tick of the terminal count
    default:
        return elapsed >= r.reload;  // modes 0 and 1: high from the terminal count on
    }
}

std::optional<std::uint64_t> Pit::change_in_run(int m, const Run& r, std::uint64_t after)
{
    after = std::max(after, r.start);
    const std::uint64_t terminal = r.start + r.reload;
    switch (m) {
    case 0:
    case 1:
        return terminal > after ? std::optional<std::uint64_t>(terminal) : std::nullopt;
    case 4:
    case 5:
        if (after < terminal)
            return terminal;
        return after == terminal ? std::optional<std::uint64_t>(terminal + 1) : std::nullopt;
    default: {
        const std::uint64_t high_ticks = m == 2 ? r.reload - 1 : (r.reload + 1) / 2;
        if (high_ticks == 0 || high_ticks == r.reload)
            return std::nullopt;  // a count of 1: OUT never moves
        const std::uint64_t period_start = r.start + (after - r.start) / r.reload * r.reload;
        const std::uint64_t falls = period_start + high_ticks;
        return after < falls ? falls : period_start + r.reload;
    }
    }
}

std::optional<std::uint64_t> Pit::next_output_change(int channel, std::uint64_t after) const
{
    const Channel& c = channels_[channel];
    const int m = mode(c);
    if (!c.counting || c.held_since || (!c.gate && (m == 2 || m == 3)))
        return std::nullopt;
    if (c.next && after < c.next->start) {
        // The rewrite starts on a rising edge of the old run, where the new one starts high.
        const std::optional<std::uint64_t> change = change_in_run(m, c.run, after);
        if (change && *change <= c.next->start)
            return change;
        return change_in_run(m, *c.next, c.next->start);
    }
    return change_in_run(m, run_at(c, after), after);
}

std::optional<Pit::Wave> Pit::periodic_wave(int channel, std::uint64_t now) const
{
    const Channel& c = channels_[channel];
    const int m = mode(c);
    if (!c.counting || c.held_since || !c.gate || (m != 2 && m != 3))
        return std::nullopt;
    const Run& r = run_at(c, now);
    const std::uint32_t high_ticks = m == 2 ? r.reload - 1 : (r.reload + 1) / 2;
    const std::uint64_t until = c.next && now < c.next->start ? c.next->start : UINT64_MAX;
    return Wave{r.reload, high_ticks, until};
}

void Pit::set_gate(int channel, bool high, std::uint64_t now)
{
    Channel& c = channels_[channel];
    if (c.gate == high)
        return;
    settle(c, now);
    c.gate = high;
    const int m = mode(c);
    if (!high) {
        if (m == 2 || m == 3) {
            if (c.next)
                c.next->start = UINT64_MAX;  // the rewrite waits for the gate
            c.held_since = now;
        } else if (m == 0 || m == 4) {
            c.held_since = now;
        }
        return;
    }
    if (m == 1 || m == 5) {
        // A rising gate (re)starts the one-shot with the last count written.
        if (c.write_high || c.trigger_count == 0)
            return;
        c.run = Run{now, c.trigger_count};
        c.counting = true;
        c.held_since.reset();
        return;
    }
    if (!c.held_since)
        return;
    if (m == 2 || m == 3) {
        c.run = Run{now, c.next ? c.next->reload : c.run.reload};  // reloads and starts again
        c.next.reset();
    } else {
        c.run.start += now - *c.held_since;
    }
    c.held_since.reset();
    c.edges_taken_through = std::max(c.edges_taken_through, now);
}

std::uint64_t Pit::period_end_after(const Run& r, std::uint64_t tick)
{
    // The counter reloads, and a periodic output rises, at start + k * reload, k >= 1.
    if (tick < r.start)
        return r.start + r.reload;
    return r.start + ((tick - r.start) / r.reload + 1) * r.reload;
}

std::optional<std::uint64_t> Pit::edge_after(const Channel& c, std::uint64_t tick)
{
    if (!c.counting)
        return std::nullopt;
    const int m = mode(c);
    const Run& r = run_at(c, tick);
    if (m == 0) {
        const std::uint64_t terminal = r.start + r.reload;
        return terminal > tick ? std::optional<std::uint64_t>(terminal) : std::nullopt;
    }
    if (m != 2 && m != 3)
        return std::nullopt;
    // A pending rewrite starts on one of the old run's edges, so none is skipped.
    return period_end_after(r, tick);
}

void Pit::settle(Channel& c, std::uint64_t now)
{
    if (c.next && now >= c.next->start) {
        c.run = *c.next;
        c.next.reset();
    }
}

void Pit::load_count(Channel& c, std::uint32_t count, std::uint64_t now)
{
    if (count == 0)
        count = 0x10000;  // a count of 0 is the largest, 65536
    settle(c, now);
    const int m = mode(c);
    if (m == 1 || m == 5) {
        c.trigger_count = count;  // counted from the gate's next rising edge
        return;
    }
    if (c.counting && !c.held_since && (m == 2 || m == 3)) {
        // Takes effect when the current period ends: the next reload of the counter.
        c.next = Run{period_end_after(c.run, now), count};
        return;
    }
    c.run = Run{now, count};
    c.next.reset();
    c.counting = true;
    c.held_since = c.gate ? std::nullopt : std::optional<std::uint64_t>(now);
    c.edges_taken_through = now;
}

void Pit::control_word(std::uint8_t value, std::uint64_t now)
{
    const int selected = value >> 6;
    if (selected == 3) {
        // Read-back: bits 1-3 choose channels 0-2; bit 5 clear latches the count, bit 4
        // clear the status.
        for (int n = 0; n < 3; ++n) {
            if ((value & (2 << n)) == 0)
                continue;
            if ((value & 0x10) == 0)
                latch_status(channels_[n], now);
            if ((value & 0x20) == 0)
                latch_count(channels_[n], now);
        }
        return;
    }
    Channel& c = channels_[selected];
    if ((value & 0x30) == 0) {
        latch_count(c, now);
        return;
    }
    // A new mode stops the channel until its count is written.
    c.control = value & 0x3F;
    c.counting = false;
    c.held_since.reset();
    c.trigger_count = 0;
    c.next.reset();
    c.write_high = c.read_high = false;
    c.latched_count.reset();
    c.latched_status.reset();
}

void Pit::latch_count(Channel& c, std::uint64_t now)
{
    if (c.latched_count)
        return;  // a second latch before the first is read is ignored
    c.latched_count = count_at(c, now);
    c.latched_count_high = false;
}

void Pit::latch_status(Channel& c, std::uint64_t now)
{
    if (c.latched_status)
        return;
    // OUT, then "null count" (the count written is not yet in the counter), then the
    // control word's access, mode and BCD bits.
    const bool null_count = !c.counting || (c.next && now < c.next->start);
    c.latched_status = static_cast<std::uint8_t>((output_at(c, now) ? 0x80 : 0) |
                                                 (null_count ? 0x40 : 0) | c.control);
}

void Pit::write(std::uint16_t port, std::uint8_t value, std::uint64_t now)
{
    if (port == PIT_CONTROL_PORT) {
        control_word(value, now);
        return;
    }
    if (port < 0x40 || port > 0x42)
        return;
    Channel& c = channels_[port - 0x40];
    switch (access(c)) {
    case 1:
        load_count(c, value, now);
        break;
    case 2:
        load_count(c, std::uint32_t{value} << 8, now);
        break;
    default:
        if (!c.write_high) {
            c.low_written = value;
            c.write_high = true;
        } else {
            c.write_high = false;
            load_count(c, c.low_written | std::uint32_t{value} << 8, now);
        }
        break;
    }
}

std::uint8_t Pit::read(std::uint16_t port, std::uint64_t now)
{
    if (port < 0x40 || port > 0x42)
        return 0xFF;
    Channel& c = channels_[port - 0x40];
    if (c.latched_status) {
        const std::uint8_t status = *c.latched_status;
        c.latched_status.reset();
        return status;
    }
    if (c.latched_count) {
        const std::uint16_t count = *c.latched_count;
        switch (access(c)) {
        case 1:
            c.latched_count.reset();
            return low_byte(count);
        case 2:
            c.latched_count.reset();
            return high_byte(count);
        default:
            if (!c.latched_count_high) {
                c.latched_count_high = true;
                return low_byte(count);
            }
            c.latched_count.reset();
            return high_byte(count);
        }
    }
    const std::uint16_t count = count_at(c, now);
    switch (access(c)) {
    case 1:
        return low_byte(count);
    case 2:
        return high_byte(count);
    default:
        c.read_high = !c.read_high;
        return c.read_high ? low_byte(count) : high_byte(count);
    }
}

bool Pit::output(int channel, std::uint64_t now) const { return output_at(channels_[channel], now); }

std::optional<std::uint64_t> Pit::next_irq0_tick() const
{
    return edge_after(channels_[0], channels_[0].edges_taken_through);
}

bool Pit::take_irq0(std::uint64_t now)
{
    Channel& c = channels_[0];
    const std::optional<std::uint64_t> edge = edge_after(c, c.edges_taken_through);
    if (!edge || *edge > now)
        return false;
    c.edges_taken_through = now;
    settle(c, now);
    return true;
}
