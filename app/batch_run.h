// -b K: a run without the console that ends, after K instructions or when the guest
// ends, with F2's screenshot, F5's snapshot and (with -x) the run's sound written.
#pragma once

// Writes the files of a batch run; nothing in an ordinary session.
void write_batch_results();
