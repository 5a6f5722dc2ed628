// -b K: a run without the console that ends, after K instructions or when the guest
// ends, with F2's screenshot, F5's snapshot and (with -x) the run's sound written.
#pragma once

#include "app/session.h"

// Writes the files of a batch run through F2's and F5's writers and the sound's
// recording; nothing in an ordinary session.
void write_batch_results(const Session& session);
