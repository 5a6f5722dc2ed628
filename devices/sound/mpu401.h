// The Roland MPU-401 at 0x330 (data) and 0x331 (status and commands), in UART mode as
// games and intros use it: the reset (FFh) and UART mode (3Fh) commands answer FEh,
// status bit 7 clear means a byte waits at 0x330 and bit 6 clear that the port takes
// one (always). In UART mode data bytes are MIDI, cut into messages and played on the
// General MIDI synthesizer at their guest tick's sample. The synthesizer and its
// SoundFont are loaded at the first byte the guest writes to either port; when they
// cannot be, the MPU still answers and plays nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "devices/sound/midi_parser.h"
#include "devices/sound/rendered_chip.h"
#include "devices/state_bytes.h"

class Mpu401 {
public:
    Mpu401();
    ~Mpu401();
    Mpu401(const Mpu401&) = delete;
    Mpu401& operator=(const Mpu401&) = delete;

    static bool is_port(std::uint16_t port) { return port == 0x330 || port == 0x331; }
    std::uint8_t read(std::uint16_t port);
    void write(std::uint16_t port, std::uint8_t value, std::uint64_t now);

    // The SoundFont to load instead of the installed one (before the guest's first write).
    void set_soundfont(const std::string& path) { soundfont_ = path; }

    void mix_into(std::int32_t* out, std::uint64_t first, std::uint64_t end);

    bool used() const { return touched_; }
    // Why there is no synthesizer, once loading it failed; empty otherwise.
    const std::string& load_error() const { return load_error_; }

    // The mode and the answers waiting; the synthesizer's notes are not kept.
    static constexpr std::size_t STATE_BYTES = 6;
    void save_state(StateWriter& w) const;
    void load_state(StateReader& r);

private:
    class Synth;
    void touch(std::uint64_t now);

    bool uart_ = false;
    bool touched_ = false;
    std::deque<std::uint8_t> output_;
    MidiParser parser_;
    std::string soundfont_;
    std::string load_error_;
    std::unique_ptr<Synth> synth_;
};
