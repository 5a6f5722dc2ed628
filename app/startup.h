// The program from its entry to the first console step.
#pragma once

// Reads the command line, loads the guest at 1586:0100, prints the report and hands over
// to the main loop. Never returns: the usage text, a guest that cannot be loaded and the
// end of a session all leave through the shutdown.
[[noreturn]] void run_program(int argc, char** argv);
