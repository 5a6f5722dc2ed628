// The PC's sound (-x): the speaker, the AdLib's OPL3, and the mixer that turns them into
// 48 kHz stereo frames in guest time for one sink. Samples are made when the board asks
// (every 10 ms of guest time, and at the end of a run): what a frame holds depends on
// the devices' writes and their guest ticks, never on when the host made it.
//
//   0x388-0x38B, 0x220-0x223, 0x228-0x229   OPL3 (address and data of both banks;
//                                           the even ports read the status)
#pragma once

#include <cstdint>
#include <string>

#include "devices/pit.h"
#include "devices/sound/opl3.h"
#include "devices/sound/pc_speaker.h"
#include "devices/sound/sound_sink.h"
#include "devices/system_control_port.h"

class PcSound {
public:
    PcSound(const Pit& pit, const SystemControlPort& port_b) : pit_(pit), port_b_(port_b) {}

    static bool is_sound_port(std::uint16_t port);
    std::uint8_t io_read(std::uint16_t port, std::uint64_t now);
    void io_write(std::uint16_t port, std::uint8_t value, std::uint64_t now);

    // Before and after a change to PIT channel 2 or port 0x61.
    void follow_speaker(std::uint64_t now) { speaker_.follow(pit_, port_b_.speaker_data(), now); }

    // Where frames go from now on; none (the default): they are not made.
    void set_sink(SoundSink* sink) { sink_ = sink; }

    // Whether 10 ms of frames wait to be made.
    bool due(std::uint64_t now) const;
    // Makes every frame before now and hands it to the sink.
    void render_to(std::uint64_t now);

    // The devices the guest made sound with, for the end report: "haut-parleur", "AdLib
    // (OPL3)", joined by ", "; empty when none.
    std::string devices_used() const;

private:
    const Pit& pit_;
    const SystemControlPort& port_b_;
    PcSpeaker speaker_;
    Opl3 opl_;
    SoundSink* sink_ = nullptr;
    std::uint64_t rendered_ = 0;  // the next frame to make
};
