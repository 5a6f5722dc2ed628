// The console's "qui" ("who"): the last writes of a byte, with the instruction that made
// each. The first "qui" on a byte starts following it; the writes are known from then on,
// or, where the machine can be run again from the start (-x -c), from the start: it is.
#pragma once

#include <cstdint>

// Asks "Adresse a suivre : " (DS by default, or a label), then lists or starts.
void who_command();

// After the run again from the start that "qui" asked for: the byte's writes. False when
// no such run was asked for.
bool list_writes_after_replay();
