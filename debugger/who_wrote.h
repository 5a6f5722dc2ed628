// The console's "qui" ("who"): the last writes of a byte, with the instruction that made
// each. The first "qui" on a byte starts following it; the writes are known from then on.
#pragma once

// Asks "Adresse a suivre : " (DS by default, or a label), then lists or starts.
void who_command();
