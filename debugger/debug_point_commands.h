// The console's commands for breakpoints ("b", "bl", "bc") and watches on writes and
// reads ("w", "wr", "wl", "wc"). The run engine is the one that stops at them.
#pragma once

// Asks an address (SSSS:OOOO, or OOOO in CS) and sets or clears the breakpoint there.
void toggle_breakpoint_command();
void list_breakpoints_command();
void clear_breakpoints_command();

// Asks an address (SSSS:OOOO, or OOOO in DS) and a length from 1 to 10000 hex.
void add_watch_command();
// The same for a watch on reads ("wr", with -x only).
void add_read_watch_command();
void list_watches_command();
void clear_watches_command();
