// "frame": a run to the beam's next vertical retrace in guest time, on the PC, from the
// VGA's own beam (its CRTC's timing registers and dot clock as they stand, so 70 Hz in
// the 400-line modes, 60 Hz in the 480-line ones). Under -c it ends exactly at the first
// instruction at or after the retrace's first tick; under host time, at the first look
// at the clock after it. A guest that changes the beam's timing during the run moves the
// goal: the run ends at the first retrace of the new timing, or at once when one began
// since the last look.
#pragma once

// At the start of the run, with guest time where the last run left it.
void begin_frame_run();
// After each stretch of the run.
bool frame_goal_reached();
// Fills frame_report when the goal was reached; the run no longer ends at a time.
void end_frame_run(bool reached);
