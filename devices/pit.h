// The 8253/8254 programmable interval timer, ports 0x40-0x43, counting PIT input ticks
// of guest time. Channel 0's rising output edges are IRQ0; channel 1 is the refresh
// timer; channel 2's gate is port 0x61 bit 0 and its output the speaker's wave.
//
// All six modes shape the output (6 and 7 are 2 and 3, as on the chip); IRQ0 comes from
// modes 0, 2 and 3. A count takes effect on the tick it is written rather than on the
// next input clock, and the first byte of a two-byte count does not stop a mode 0
// channel. Rewriting the count of a running mode 2 or 3 channel takes effect at the end
// of the current period, as on the chip. A low gate holds the count in modes 0, 2, 3
// and 4 and holds OUT high in 2 and 3; a rising gate restarts 2 and 3 and triggers 1
// and 5. Channels 0 and 1 have their gates tied high. The BCD bit is kept for the status
// byte, but counting stays binary.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "devices/device_state.h"

class Pit {
public:
    // As the BIOS leaves it from tick 0: channel 0 in mode 3 with count 65536 (IRQ0 at
    // 18.2 Hz), channel 1 in mode 2 with count 18 (refresh), channel 2 waiting for a count.
    Pit();

    // Port 0x40-0x42: count bytes in the channel's access order; 0x43: control word,
    // counter latch (access bits 00) or read-back (channel bits 11).
    void write(std::uint16_t port, std::uint8_t value, std::uint64_t now);

    // Port 0x40-0x42: the latched status, else the latched count, else the live count.
    // 0x43 reads 0xFF.
    std::uint8_t read(std::uint16_t port, std::uint64_t now);

    // The channel's OUT line at tick now (channel 2's feeds port 0x61 bit 5).
    bool output(int channel, std::uint64_t now) const;

    // The first tick after `after` where OUT changes, as the channel stands (no writes
    // nor gate changes in between); none when it stays as it is.
    std::optional<std::uint64_t> next_output_change(int channel, std::uint64_t after) const;

    // A free-running square (mode 3) or rate (mode 2) wave at tick now: its period and
    // how many ticks of each are high, until the tick where the period may change.
    struct Wave {
        std::uint32_t period;
        std::uint32_t high_ticks;
        std::uint64_t until;
    };
    std::optional<Wave> periodic_wave(int channel, std::uint64_t now) const;

    // The channel's GATE input at tick now (channel 2: port 0x61 bit 0).
    void set_gate(int channel, bool high, std::uint64_t now);

    // The first IRQ0 edge of channel 0 that take_irq0 has not returned yet; none while
    // channel 0 waits for a count or has passed its one terminal count in mode 0.
    std::optional<std::uint64_t> next_irq0_tick() const;

    // Whether channel 0's output rose at least once since the last call, up to tick now:
    // the caller raises IRQ0 once (the PIC's request latch holds one edge; more are lost,
    // as on a PC whose interrupts were off too long).
    bool take_irq0(std::uint64_t now);

    // The snapshot's bytes of the device (device_state.cpp); load gives false, changing
    // nothing, when they are not a state this program wrote.
    void save(StateWriter& out) const;
    bool load(StateReader& in, std::int64_t shift);

private:
    // One stretch of counting from a loaded count: start tick and count (1-65536).
    struct Run {
        std::uint64_t start = 0;
        std::uint32_t reload = 0x10000;
    };

    struct Channel {
        std::uint8_t control = 0x36;  // bits 5-0 of the control word: access 3, mode 3
        bool counting = false;
        bool gate = true;
        std::optional<std::uint64_t> held_since;  // modes 0, 2, 3, 4 under a low gate
        std::uint32_t trigger_count = 0x10000;   // modes 1 and 5: the count a trigger loads
        Run run;
        std::optional<Run> next;  // a rewrite that waits for the end of the period
        bool write_high = false;  // access 3: the next count byte is the high byte
        std::uint8_t low_written = 0;
        bool read_high = false;
        std::optional<std::uint16_t> latched_count;
        bool latched_count_high = false;
        std::optional<std::uint8_t> latched_status;
        std::uint64_t edges_taken_through = 0;
    };

    static int access(const Channel& c) { return (c.control >> 4) & 3; }
    static int mode(const Channel& c);
    static const Run& run_at(const Channel& c, std::uint64_t tick);
    static std::uint64_t counted_tick(const Channel& c, std::uint64_t tick);
    static std::optional<std::uint64_t> change_in_run(int mode, const Run& r, std::uint64_t after);
    static std::uint16_t count_at(const Channel& c, std::uint64_t tick);
    static bool output_at(const Channel& c, std::uint64_t tick);
    static std::uint64_t period_end_after(const Run& r, std::uint64_t tick);
    static std::optional<std::uint64_t> edge_after(const Channel& c, std::uint64_t tick);
    static void settle(Channel& c, std::uint64_t now);  // a pending rewrite whose time came
    static void load_count(Channel& c, std::uint32_t count, std::uint64_t now);
    void control_word(std::uint8_t value, std::uint64_t now);
    static void latch_count(Channel& c, std::uint64_t now);
    static void latch_status(Channel& c, std::uint64_t now);

    std::array<Channel, 3> channels_{};
};
