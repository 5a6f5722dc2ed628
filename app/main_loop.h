// The main loop: console steps, and the runs they ask for.
#pragma once

// Never returns: the program ends through the end sequence.
[[noreturn]] void main_loop();
