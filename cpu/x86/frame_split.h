// What a frame's instructions went to, for the console's "f": waiting on the VGA's
// status port, interrupt handlers, and the rest. The parts are counted at the few
// instructions that mark them (a read of the port, an interrupt's entry, an IRET), and
// only while frame_split_on is set (during "f"): every other run pays one test of it at
// those instructions, none elsewhere.
//
//   waiting on 3DAh: the instructions from one read of input status 1 (port 3DAh, 3BAh
//     in the monochrome modes) up to the next, when the next comes at most POLL_TURN
//     instructions later with no interrupt's entry or return between: the turns of a
//     polling loop (IN AL,DX / TEST AL,08 / JZ is three). A turn under way when the
//     frame ends counts as one (the retrace begins while its loop waits for it). The
//     last turn, which leaves the loop, and a read inside a handler count elsewhere.
//   interrupts: from the first instruction of a handler (an IRQ, INT n, INTO, a fault)
//     through the IRET that pops the FLAGS, CS and IP its entry pushed (a handler that
//     calls the one it replaced with PUSHF / CALL FAR goes on after that one's IRET);
//     handlers entered inside it are part of it. A handler that never IRETs runs on
//     to the end of the frame.
//
// Positions are counts of guest instructions: the time a halted CPU sleeps in a handler
// is not its instructions.
#pragma once

#include <cstdint>

#include "cpu/engine/op_handlers.h"

inline bool frame_split_on = false;
constexpr std::uint64_t POLL_TURN = 8;

struct FrameSplit {
    std::uint64_t waiting = 0;
    std::uint64_t interrupts = 0;
};

// A frame begins at position `at`: if a frame ended there (the last one, or one the
// machine has gone back in time to), a handler or a polling turn it ended in goes on;
// otherwise nothing is known of what ran before.
void begin_frame_split(std::uint64_t at);
// The frame's parts, up to position `at`.
FrameSplit end_frame_split(std::uint64_t at);

// A read of port `port` by op; an interrupt entered (op: the INT or the faulting
// instruction, or none between instructions, at position `between`); an IRET by op;
// `instructions` of sleep by a halted CPU.
void note_port_read(const Op& op, std::uint16_t port);
void note_interrupt_entry(const Live& s, const Op& op);
void note_interrupt_entry_between(const Live& s, std::uint64_t between);
void note_interrupt_return(const Live& s, const Op& op);
void note_halted_sleep(std::uint64_t instructions);
