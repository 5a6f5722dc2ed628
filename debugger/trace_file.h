// "tf" ("tracefile"): runs a number of instructions forward, as "c" does, and writes one
// line for each into a file of the user's: its number in the run, CS:IP, its bytes and
// text as the listing shows them, and the registers it changed, such as
//
//   42 0190:0107 B81300    MOV AX,0013                          AX=0013 ZF=1 CF=0
//
// With -x a 32-bit register whose upper half changed shows whole ("EAX=00012345"), the
// others by their 16-bit names; the flags by the names "x" takes, with their new value;
// IP is the next line's. A REP's iterations, each counted as an instruction, are a line
// each. An interrupt taken between two instructions is a line of its own, "interruption
// vers F000:0400", its pushes not listed. The x87's registers are not compared.
//
// "tfb" ("tracefileback") writes the same lines for the last instructions run, from the
// history of going back (-x -c, time_travel.h): the machine goes back that many
// instructions, then runs forward to where it was with the trace written, which gives
// the same machine again (the breakpoints, watches and the console's stops put aside).
//
// The file is named relative to the current directory and is never overwritten: a name
// that exists, or that cannot be created, is reported and nothing runs.
#pragma once

#include <string>

#include "debugger/run_request.h"

// The console's commands: ask "Fichier de trace :" and "Nombre d'instructions :".
void trace_file_command();
void trace_file_back_command();

// The run step looks at each instruction while a trace is written: the run goes one
// instruction at a time, like the console's stops (instruction_stops.h).
bool trace_file_open();
// Around each step of that run: the machine before the instruction (after an interrupt
// taken ahead of it), and after it (nothing is written when no instruction ran).
void trace_before_step();
void trace_after_step();
// After a run: for "tfb" back in time, the run forward is asked for (true: the run goes
// on, nothing more is reported); otherwise the file is closed and its lines counted on
// the console, "Trace : 64 instructions ecrites dans trace.txt".
bool trace_file_goes_on(RunResult stop);
