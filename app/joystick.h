// The game-port probe of start-up.
#pragma once

// 0: no joystick, 1: joystick A, 2: joysticks A and B. Bounded by a 16-bit down counter
// alone, no clock: each timing loop gives up after 65,536 reads that found its bit set.
int detect_joystick();
