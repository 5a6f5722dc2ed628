// A Sound Blaster 2.0 at 0x220 (IRQ 7, DMA 1), beside the OPL at 0x228/0x229: the DSP
// (reset at 0x226, data at 0x22A, commands at 0x22C, data-available status and the IRQ
// acknowledge at 0x22E) and the CT1335 mixer's master volume (0x224/0x225, register
// 02h). The DSP answers version 2.01 and plays 8-bit unsigned mono: direct DAC writes
// (10h) and DMA transfers at 1,000,000 / (256 - time constant) samples a second,
// single-cycle (14h, 91h) or auto-initialising (1Ch, 90h with the size from 48h), each
// byte taken from the DMA controller at its sample's guest tick and a band-limited step
// there. A block's end raises IRQ 7; the line stays up until 0x22E is read, so a guest
// that does not acknowledge gets no second interrupt, as on the card. The speaker (D1h,
// D3h) is off after a reset; the DSP still plays, unheard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "devices/dma_controller.h"
#include "devices/sound/band_limited_steps.h"
#include "devices/state_bytes.h"

class SoundBlaster {
public:
    static bool is_port(std::uint16_t port);  // 0x224-0x22F but for the OPL's 0x228/0x229

    // dma and memory: where transfers take their bytes from.
    std::uint8_t read(std::uint16_t port, std::uint64_t now, DmaController& dma, const std::uint8_t* memory);
    void write(std::uint16_t port, std::uint8_t value, std::uint64_t now, DmaController& dma, const std::uint8_t* memory);

    // Plays the transfer's bytes due up to now.
    void advance(std::uint64_t now, DmaController& dma, const std::uint8_t* memory);

    // When the current block ends, while a transfer plays.
    std::optional<std::uint64_t> next_interrupt_tick() const;

    // Whether the IRQ line rose since the last call (advance first).
    bool take_interrupt();

    // Adds the next n samples of the DAC into out (mono).
    void mix_into(std::int32_t* out, std::size_t n);
    void skip(std::size_t n) { wave_.skip(n); }

    // The mixer's master volume as a gain out of 256 (the card's 4 dB steps).
    std::int32_t master_gain() const;

    bool used() const { return used_; }

    // The DSP, its transfer and the mixer at now (after advance): a loaded transfer goes
    // on from its now with the bytes of its block not yet played, the next as far ahead.
    static constexpr std::size_t STATE_BYTES = 42;
    void save_state(StateWriter& w, std::uint64_t now) const;
    void load_state(StateReader& r, std::uint64_t now);

private:
    enum class Transfer : std::uint8_t { none, single_cycle, auto_init };

    void reset();
    void command(std::uint8_t value, std::uint64_t now);
    void run_command(std::uint64_t now);
    void start_transfer(Transfer kind, std::uint32_t length, std::uint64_t now);
    void set_dac(std::uint8_t value, std::uint64_t tick);
    void raise_irq();
    std::uint64_t sample_tick(std::uint32_t index) const;  // index within the block

    bool reset_line_ = false;
    std::deque<std::uint8_t> output_;  // bytes for 0x22A
    std::uint8_t last_output_ = 0xAA;
    std::vector<std::uint8_t> pending_command_;
    std::uint8_t time_constant_ = 0xD3;
    std::uint32_t block_size_ = 0x800;  // 48h's length + 1
    bool speaker_ = false;
    bool high_speed_ = false;
    std::uint8_t test_register_ = 0;

    Transfer transfer_ = Transfer::none;
    bool exit_auto_init_ = false;
    std::optional<std::uint64_t> paused_at_;
    // Sample n of the transfer is due at base_tick_ + (n - base_sample_) sample periods:
    // counted from one base, the periods add no rounding from block to block.
    std::uint64_t base_tick_ = 0;
    std::uint64_t base_sample_ = 0;
    std::uint64_t block_first_ = 0;  // the transfer's sample that starts this block
    std::uint32_t block_length_ = 0;
    std::uint32_t played_ = 0;  // bytes of the block taken so far

    bool irq_line_ = false;
    bool irq_rose_ = false;

    std::uint8_t mixer_index_ = 0;
    std::uint8_t master_volume_ = 0x0E;  // register 02h, bits 1-3: the loudest at power-on

    BandLimitedSteps wave_;
    std::uint8_t dac_ = 0x80;
    std::int32_t level_ = 0;
    bool used_ = false;
};
