// "frame": a run to the beam's next vertical retrace in guest time, on the PC. Under -c
// it ends exactly at the first instruction at or after the retrace's first tick; under
// host time, at the first look at the clock after it.
#pragma once

// At the start of the run, with guest time where the last run left it.
void begin_frame_run();
bool frame_goal_reached();
// Fills frame_report when the goal was reached; the run no longer ends at a time.
void end_frame_run(bool reached);
