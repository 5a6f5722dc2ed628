// More ways for a run to stop, none of which costs anything while none is set: before an
// INT n (with AH, if given, holding a value), before an IN or OUT on a port, and when a
// register condition becomes true ("AX=0013", "CX<10"). While one is set, the run goes one
// instruction at a time and looks at the next one before it runs. And at the first
// instruction of an IRQ's handler, when the PC takes that IRQ: looked at only when an
// interrupt is taken, so the run goes on in whole blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

bool instruction_stops_set();
// Whether any of them (bi, bp, br, bq) is set, suspended or not.
bool any_instruction_stop();
// While the machine is run again to a past instruction, the stops are not looked at.
inline bool instruction_stops_suspended = false;

// At the start of a run: the register conditions are taken as they are, so that a run
// stops when one becomes true, not at once when it already is. A trace ("t") executes
// its instruction, the handler's first one after an IRQ taken, without stopping at it.
void arm_instruction_stops(bool tracing);

// Whether the PC taking `irq` (0-7) stops this run; its message is then kept for
// print_instruction_stop.
bool irq_stops_set();
bool irq_stop_met(int irq);

// Before the instruction at CS:IP (not the run's first): true when a stop is met; its
// message is then kept for print_instruction_stop.
bool instruction_stop_met();
void print_instruction_stop();
const std::string& instruction_stop_message();
// The run stopped where IP left the guest's code (cpu/engine/runaway.h): CS:IP is there.
void note_runaway_stop();
// Whether the last stop met was an IRQ's (the machine is at its handler's first
// instruction, the interrupt taken).
bool instruction_stop_entered_irq();

// The commands: "bi" (INT n [AH]), "bp" (port), "br" (register condition); each one given
// again is cleared. They are listed by "bl" and cleared by "bc".
void toggle_interrupt_stop_command();
void toggle_port_stop_command();
void toggle_condition_stop_command();
void toggle_irq_stop_command();  // "bq": asks "IRQ :" 0-7
std::string instruction_stop_list_text();
void clear_instruction_stops();

// For the tests and the commands: the text forms read by the commands. False when the
// text is not one.
bool toggle_interrupt_stop(const std::string& text);
bool toggle_port_stop(std::uint16_t port);
bool toggle_condition_stop(const std::string& text);
bool toggle_irq_stop(unsigned irq);  // false above 7
