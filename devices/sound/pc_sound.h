// The PC's sound (-x): the speaker, the AdLib's OPL3, and the mixer that turns them into
// 48 kHz stereo frames in guest time for one sink. Samples are made when the board asks
// (every 10 ms of guest time, and at the end of a run): what a frame holds depends on
// the devices' writes and their guest ticks, never on when the host made it.
//
//   0x388-0x38B, 0x220-0x223, 0x228-0x229   OPL3 (address and data of both banks;
//                                           the even ports read the status)
//   0x224-0x22F but 0x228/0x229             Sound Blaster 2.0 (sound_blaster.h), its
//                                           bytes through DMA channel 1
//   0x330-0x331                             MPU-401 in UART mode, General MIDI
#pragma once

#include <cstdint>
#include <string>

#include "devices/dma_controller.h"
#include "devices/pit.h"
#include "devices/sound/mpu401.h"
#include "devices/sound/opl3.h"
#include "devices/sound/pc_speaker.h"
#include "devices/sound/sound_blaster.h"
#include "devices/sound/sound_sink.h"
#include "devices/system_control_port.h"

class PcSound {
public:
    PcSound(const Pit& pit, const SystemControlPort& port_b, DmaController& dma)
        : pit_(pit), port_b_(port_b), dma_(dma)
    {
    }

    // The guest's 1 MB, which DMA transfers read.
    void set_memory(const std::uint8_t* memory) { memory_ = memory; }

    // The General MIDI SoundFont to use instead of the installed one.
    void set_soundfont(const std::string& path) { mpu_.set_soundfont(path); }
    // Why General MIDI stays silent, once a guest used it; empty when it plays.
    const std::string& midi_error() const { return mpu_.load_error(); }

    static bool is_sound_port(std::uint16_t port);
    std::uint8_t io_read(std::uint16_t port, std::uint64_t now);
    void io_write(std::uint16_t port, std::uint8_t value, std::uint64_t now);

    // Before and after a change to PIT channel 2 or port 0x61.
    void follow_speaker(std::uint64_t now) { speaker_.follow(pit_, port_b_.speaker_data(), now); }

    // Before a change to the DMA controller: the transfer takes its bytes up to now.
    void follow_dma(std::uint64_t now) { blaster_.advance(now, dma_, memory_); }

    // The Sound Blaster's IRQ 7: when its block ends, and whether it rose up to now.
    std::optional<std::uint64_t> next_interrupt_tick() const { return blaster_.next_interrupt_tick(); }
    bool take_interrupt(std::uint64_t now);

    // Where frames go from now on; none (the default): they are not made.
    void set_sink(SoundSink* sink) { sink_ = sink; }

    // Whether 10 ms of frames wait to be made.
    bool due(std::uint64_t now) const;
    // Makes every frame before now and hands it to the sink.
    void render_to(std::uint64_t now);

    // The sound devices' state for the snapshot's -x block: the OPL3, the Sound Blaster
    // and its DMA controller, the MPU-401 (the speaker is the PIT's and port 0x61's).
    static constexpr std::size_t STATE_BYTES =
        Opl3::STATE_BYTES + SoundBlaster::STATE_BYTES + DmaController::STATE_BYTES + Mpu401::STATE_BYTES;
    // The state at now (the timers' flags and the transfer brought up to it first).
    void save_state(StateWriter& w, std::uint64_t now);
    void load_state(StateReader& r, std::uint64_t now);

    // The devices the guest made sound with, for the end report: "haut-parleur", "AdLib
    // (OPL3)", "Sound Blaster", "General MIDI (MPU-401)", joined by ", "; empty when none.
    std::string devices_used() const;

private:
    void skip_frames(std::size_t n);                  // the next n frames, not heard
    void mix_frames(StereoFrame* frames, std::size_t n);

    const Pit& pit_;
    const SystemControlPort& port_b_;
    DmaController& dma_;
    const std::uint8_t* memory_ = nullptr;
    PcSpeaker speaker_;
    Opl3 opl_;
    SoundBlaster blaster_;
    Mpu401 mpu_;
    SoundSink* sink_ = nullptr;
    std::uint64_t rendered_ = 0;  // the next frame to make
};
