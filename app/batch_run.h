// -b K: a run without the console that ends, after K instructions or when the guest
// ends, with F2's screenshot and F5's snapshot written.
#pragma once

// Writes the two files of a batch run; nothing in an ordinary session.
void write_batch_results();
