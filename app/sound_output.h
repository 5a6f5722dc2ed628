// Where the PC's sound goes (-x): into a recording that a batch run writes as NAME.wav,
// to the host's audio device in a free run, or nowhere with -s. The subset machine has
// no sound.
#pragma once

#include <cstdio>

#include "app/session.h"

// After the PC is prepared: a batch run records, any other run plays, unless silenced.
void start_sound_output(const Session& session);

// A batch run's NAME.wav beside the screenshot and the snapshot: the frames up to the
// run's last guest tick.
void write_sound_file();

// The end report's line naming the sound devices the guest used (nothing when none), and
// why General MIDI stayed silent when it did.
void report_sound_devices(std::FILE* out);
